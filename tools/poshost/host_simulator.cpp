/*
 * Routes a deciphered request to its handler: frames with "SS" after the first byte go by their
 * four-character tag, everything else to HandleCard. Construction first seeds the test cards'
 * balances in the shared HostState.
 */
#include "tools/poshost/host_simulator.h"

#include "tools/poshost/card_privacy.h"
#include "tools/poshost/card_request.h"

namespace poshost {

HostSimulator::HostSimulator(HostState& state, Scenario& scenario, const CampaignTable& campaigns,
                             const PlanTable& plans)
    : state_(state), scenario_(scenario), campaigns_(campaigns), plans_(plans) {
    for (const TestCard& card : TestCards()) state_.SeedBalance(CardToken(card.number), card.points);
}

std::string HostTextFor(const std::string& code, const std::string& reason) {
    // Pads to four characters, so "51" gives "0051"; a longer code is kept whole.
    std::string padded = code.size() >= 4 ? code : std::string(4 - code.size(), '0') + code;
    return padded + " " + reason;
}

HandledRequest HostSimulator::Handle(const std::string& message, const std::string& mode) {
    // The tag fills bytes 7 to 10, so the size check keeps substr in range; a frame of 11 bytes or
    // fewer goes to HandleCard even with "SS".
    if (message.size() > 11 && message.compare(1, 2, "SS") == 0) {
        const std::string tag = message.substr(7, 4);
        if (tag == "RERU") return HandleKoi(message);
        if (tag == "VFTS") return HandleVftInquiry(message);
        if (tag == "VFTO") return HandleVftSale(message);
        HandledRequest unknown;
        unknown.summary = "framed request of unknown type";
        return unknown;
    }
    return HandleCard(message, mode);
}

}  // namespace poshost
