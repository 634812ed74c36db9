#include "tools/poshost/server/host_simulator.h"

#include "tools/poshost/books/book_store.h"
#include "tools/poshost/messages/card_answer.h"
#include "tools/poshost/messages/card_request.h"
#include "tools/poshost/server/card_privacy.h"
#include "tools/poshost/wire/frame_bytes.h"
#include "tools/poshost/wire/length_frame.h"

namespace poshost {

HostSimulator::HostSimulator(HostState& state, Scenario& scenario, const CampaignTable& campaigns,
                             const PlanTable& plans)
    : state_(state), scenario_(scenario), campaigns_(campaigns), plans_(plans) {
    for (const TestCard& card : TestCards())
        state_.SeedBalance(tokens_.Token(card.number), card.points);
}

std::string HostTextFor(const std::string& code, const std::string& reason) {
    std::string padded = code.size() >= 4 ? code : std::string(4 - code.size(), '0') + code;
    return padded + " " + reason;
}

std::string BareTextAnswer(const std::string& text) {
    std::string answer = std::string(1, static_cast<char>(kSTX)) + text;
    CloseFrame(answer);
    return answer;
}

std::string EchoOf(const Outcome& outcome, const std::string& number) {
    if (!outcome.wrongEcho) return number;
    if (number.empty() || !IsDigits(number)) return std::string(number.size(), '9');
    std::string next = number;
    for (auto digit = next.rbegin(); digit != next.rend(); ++digit) {
        if (*digit != '9') {
            ++*digit;
            return next;
        }
        *digit = '0';
    }
    return next;
}

void HostSimulator::Settle(StateResult& result, HandledRequest& handled, RequestRecord* record) {
    if (!result.event || !books_ || !record) return;
    record->message = handled.message;
    record->summary = handled.summary;
    record->result = (result.event->kind == BookEvent::Kind::Reverse ? "reversed " : "booked ") +
                     result.booking.hostlogkey;
    handled.recorded = true;
    if (books_->Store(*record, &*result.event, books_->Durable())) return;
    record->result = "not stored";
    result.approved = false;
    result.refusal = {kNotStoredCode, kNotStoredReason};
}

HandledRequest HostSimulator::Handle(const std::string& message, const std::string& mode,
                                     RequestRecord* record) {
    HandledRequest handled;
    if (message.size() > kLengthHeader + 4 && HasLengthTag(message.data(), message.size())) {
        const std::string tag = message.substr(kLengthHeader, 4);
        if (tag == "RERU")
            handled = HandleKoi(message);
        else if (tag == "VFTS")
            handled = HandleVftInquiry(message);
        else if (tag == "VFTO")
            handled = HandleVftSale(message, record);
        else {
            handled.message = "unknown";
            handled.summary = "framed request of unknown type";
        }
    } else {
        handled = HandleCard(message, mode, record);
    }
    // A length header of the rule's choosing; the LRC still fits the frame.
    std::string& answer = handled.answer;
    const std::string& length = handled.outcome.lengthText;
    if (length.size() == kLengthWidth && answer.size() > kLengthHeader + 1 &&
        HasLengthTag(answer.data(), answer.size())) {
        answer.replace(kLengthAt, kLengthWidth, length);
        answer.back() = static_cast<char>(ComputeLRC(answer.data() + 1, answer.size() - 2));
    }
    return handled;
}

}  // namespace poshost
