/*
 * Builds the padded host text, the bare frame and the echoed number that answers to different
 * requests share.
 */
#include "tools/poshost/server/handled_request.h"

#include "tools/poshost/messages/card_answer.h"
#include "tools/poshost/wire/frame_bytes.h"

namespace poshost {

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
    // Text that is not a number has no next one, so it becomes nines of the same length: "A1"
    // gives "99", and empty stays empty.
    if (number.empty() || !IsDigits(number)) return std::string(number.size(), '9');
    std::string next = number;
    // Adds one from the right with carry: "129" gives "130", and "999" wraps to "000".
    for (auto digit = next.rbegin(); digit != next.rend(); ++digit) {
        if (*digit != '9') {
            ++*digit;
            return next;
        }
        *digit = '0';
    }
    return next;
}

}  // namespace poshost
