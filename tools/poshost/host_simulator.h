#ifndef POSHOST_HOST_SIMULATOR_H
#define POSHOST_HOST_SIMULATOR_H

// The host's business side: one deciphered request in, one plain answer out
// (STX to LRC, enciphered afterwards by the connection), with the outcome
// that chose it (its fault tells the connection how to deliver it).

#include <string>

#include "tools/poshost/campaign_table.h"
#include "tools/poshost/card_privacy.h"
#include "tools/poshost/host_state.h"
#include "tools/poshost/outcome.h"
#include "tools/poshost/plan_table.h"
#include "tools/poshost/scenario.h"

namespace poshost {

struct HandledRequest {
    std::string answer;   // plain answer frame; empty when none could be made
    Outcome outcome;
    std::string summary;  // one log line, card numbers masked, no secrets
};

class HostSimulator {
public:
    HostSimulator(HostState& state, Scenario& scenario, const CampaignTable& campaigns,
                  const PlanTable& plans);

    // message: the deciphered request, STX to LRC; mode: "plain" or "envelope".
    HandledRequest Handle(const std::string& message, const std::string& mode);

private:
    HandledRequest HandleCard(const std::string& message, const std::string& mode);
    HandledRequest HandleKoi(const std::string& message);
    HandledRequest HandleVftInquiry(const std::string& message);
    HandledRequest HandleVftSale(const std::string& message);

    HostState& state_;
    Scenario& scenario_;
    const CampaignTable& campaigns_;
    const PlanTable& plans_;
    const CardTokenKey tokens_;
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
