#ifndef POSHOST_HOST_SIMULATOR_H
#define POSHOST_HOST_SIMULATOR_H

// The host's business side: one deciphered request in, one plain answer out
// (STX to LRC, enciphered afterwards by the connection), with the outcome
// that chose it (its fault tells the connection how to deliver it).

#include <string>

#include "tools/poshost/books/host_state.h"
#include "tools/poshost/rules/campaign_table.h"
#include "tools/poshost/rules/host_checks.h"
#include "tools/poshost/rules/plan_table.h"
#include "tools/poshost/rules/scenario.h"
#include "tools/poshost/server/card_privacy.h"
#include "tools/poshost/server/card_transactions.h"
#include "tools/poshost/server/handled_request.h"
#include "tools/poshost/server/inquiry_transactions.h"
#include "tools/poshost/server/settlement.h"

namespace poshost {

class BookStore;
struct RequestRecord;

class HostSimulator {
  public:
    HostSimulator(HostState& state, Scenario& scenario, const CampaignTable& campaigns,
                  const PlanTable& plans);
    // The transactions hold the simulator's own token key and settlement.
    HostSimulator(const HostSimulator&) = delete;
    HostSimulator& operator=(const HostSimulator&) = delete;

    // Bookings go into these books before they are approved (none: the
    // state in memory only).
    void SetBooks(BookStore* books) { settlement_.SetBooks(books); }
    // The clock whose UTC month tells an expired card (before serving).
    void SetClock(HostChecks::Clock clock) { checks_ = HostChecks(std::move(clock)); }

    // message: the deciphered request, STX to LRC; mode: "plain" or "envelope".
    // record: the request's entry for the books, stored with the booking it
    // makes (recorded is then set).
    HandledRequest Handle(const std::string& message, const std::string& mode,
                          RequestRecord* record = nullptr);

  private:
    HostState& state_;
    const CardTokenKey tokens_;
    Settlement settlement_;
    HostChecks checks_;
    CardTransactions cards_;
    InquiryTransactions inquiries_;
};

}  // namespace poshost

#endif
