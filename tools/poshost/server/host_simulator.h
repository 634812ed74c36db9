#ifndef POSHOST_HOST_SIMULATOR_H
#define POSHOST_HOST_SIMULATOR_H

// The host's business side: one deciphered request in, one plain answer out
// (STX to LRC, enciphered afterwards by the connection), with the outcome
// that chose it (its fault tells the connection how to deliver it).

#include <string>

#include "tools/poshost/books/host_state.h"
#include "tools/poshost/rules/campaign_table.h"
#include "tools/poshost/rules/outcome.h"
#include "tools/poshost/rules/plan_table.h"
#include "tools/poshost/rules/scenario.h"
#include "tools/poshost/server/card_privacy.h"

namespace poshost {

class BookStore;
struct RequestRecord;

struct HandledRequest {
    std::string answer;  // plain answer frame; empty when none could be made
    Outcome outcome;
    std::string message;    // the message name (docs/poshost.md), "unreadable" and the like
    std::string summary;    // one log line, card numbers masked, request values escaped
    bool recorded = false;  // the request is in the books already (with its booking)
};

// The answer code of a booking that the books could not store: the host
// refuses it rather than approve what it would forget.
constexpr const char* kNotStoredCode = "96";
constexpr const char* kNotStoredReason = "SYSTEM ERROR - NOT BOOKED";

class HostSimulator {
  public:
    HostSimulator(HostState& state, Scenario& scenario, const CampaignTable& campaigns,
                  const PlanTable& plans);

    // Bookings go into these books before they are approved (none: the
    // state in memory only).
    void SetBooks(BookStore* books) { books_ = books; }

    // message: the deciphered request, STX to LRC; mode: "plain" or "envelope".
    // record: the request's entry for the books, stored with the booking it
    // makes (recorded is then set).
    HandledRequest Handle(const std::string& message, const std::string& mode,
                          RequestRecord* record = nullptr);

  private:
    // Stores the change that the state operation made, with the request,
    // before the answer is built; a change that cannot be stored becomes the
    // refusal kNotStoredCode.
    void Settle(StateResult& result, HandledRequest& handled, RequestRecord* record);

    HandledRequest HandleCard(const std::string& message, const std::string& mode,
                              RequestRecord* record);
    HandledRequest HandleKoi(const std::string& message);
    HandledRequest HandleVftInquiry(const std::string& message);
    HandledRequest HandleVftSale(const std::string& message, RequestRecord* record);

    HostState& state_;
    Scenario& scenario_;
    const CampaignTable& campaigns_;
    const PlanTable& plans_;
    const CardTokenKey tokens_;
    BookStore* books_ = nullptr;
};

// The host's words for an answer code: "0051 INSUFFICIENT FUNDS".
std::string HostTextFor(const std::string& code, const std::string& reason);

// A bare answer: STX, the text, ETX, LRC, without a length header.
std::string BareTextAnswer(const std::string& text);

// The sequence number to echo: the request's, or with Outcome::wrongEcho
// the next one (same width).
std::string EchoOf(const Outcome& outcome, const std::string& number);

}  // namespace poshost

#endif
