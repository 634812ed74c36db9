/*
 * Sends a deciphered request to the transaction group that answers it and hands the result back.
 * Requests with a length tag are told apart by the four characters behind the header; the rest go
 * to the card transactions. Afterwards the chosen outcome may still overwrite the length field of
 * the finished answer.
 */
#include "tools/poshost/server/host_simulator.h"

#include "tools/poshost/messages/card_answer.h"
#include "tools/poshost/messages/card_request.h"
#include "tools/poshost/wire/frame_bytes.h"
#include "tools/poshost/wire/length_frame.h"

namespace poshost {

HostSimulator::HostSimulator(HostState& state, Scenario& scenario, const CampaignTable& campaigns,
                             const PlanTable& plans)
    : state_(state),
      cards_(state, scenario, tokens_, settlement_, checks_),
      inquiries_(state, scenario, campaigns, plans, tokens_, settlement_, checks_) {
    // Balances are stored under tokens made with this object's own key, the same key the
    // transactions use to look points up.
    for (const TestCard& card : TestCards())
        state_.SeedBalance(tokens_.Token(card.number), card.points);
}

HandledRequest HostSimulator::Handle(const std::string& message, const std::string& mode,
                                     RequestRecord* record) {
    HandledRequest handled;
    if (message.size() > kLengthHeader + 4 && HasLengthTag(message.data(), message.size())) {
        const std::string tag = message.substr(kLengthHeader, 4);
        if (tag == "RERU")
            handled = inquiries_.Koi(message);
        else if (tag == "VFTS")
            handled = inquiries_.VftInquiry(message);
        else if (tag == "VFTO")
            handled = inquiries_.VftSale(message, record);
        else {
            handled.message = "unknown";
            handled.summary = "framed request of unknown type";
        }
    } else {
        handled = cards_.Handle(message, mode, record);
    }
    // A length header of the rule's choosing; the LRC still fits the frame.
    std::string& answer = handled.answer;
    const std::string& length = handled.outcome.lengthText;
    if (length.size() == kLengthWidth && answer.size() > kLengthHeader + 1 &&
        HasLengthTag(answer.data(), answer.size())) {
        answer.replace(kLengthAt, kLengthWidth, length);
        // The LRC covers what follows STX up to the LRC itself: in a 50-byte answer, bytes 1 to
        // 48.
        answer.back() = static_cast<char>(ComputeLRC(answer.data() + 1, answer.size() - 2));
    }
    return handled;
}

}  // namespace poshost
