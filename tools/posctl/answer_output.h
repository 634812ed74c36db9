#ifndef POSCTL_ANSWER_OUTPUT_H
#define POSCTL_ANSWER_OUTPUT_H

// What posctl shows after a call: the result code in words, the inputs worth
// echoing (the card number masked), and the answer fields of the transaction,
// as aligned text or as one JSON object.

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "tools/posctl/call_buffers.h"
#include "tools/posctl/transactions.h"

namespace posctl {

using NamedText = std::pair<std::string, std::string>;

struct Campaign {
    std::string code;
    std::string text;
};

struct Answer {
    std::string transaction;
    int result = 0;
    std::vector<NamedText> request;
    std::vector<NamedText> fields;
    bool hasMessages = false, hasCampaigns = false;
    std::vector<std::string> messages;  // message1 to message4, empty when not sent
    std::vector<Campaign> campaigns;    // the KOI records that arrived
    std::vector<std::string> notes;     // what posctl adds: a changed export, a diagnosis
    Checks checks = Checks::card;       // whose answer layout the library read
    bool reversal = false;  // names an earlier transaction: an unknown outcome is repeated
    // Set when the peer is not a host: what it answered instead, in words.
    std::string notAHost;
};

// What happened to the request, in words: the exchange completed, nothing
// was sent (and why), or it was sent without a usable answer (the host may
// have booked it).
std::string ExchangeText(const Answer& answer);

// The host's reason for a decline (result 100, ApprovedCode "0"), from the
// response code on: "0051 INSUFFICIENT FUNDS" out of the library's
// "DECLINED62551  0051 INSUFFICIENT FUNDS ", with "..." at its end when the
// text fills the library's field of a card or point answer and may go on.
// Empty for anything but a decline.
std::string DeclineReason(const Answer& answer);

// Reads the transaction's outputs out of the call's buffers.
Answer CollectAnswer(const Transaction& transaction, const CallBuffers& call, int result,
                     std::vector<NamedText> request);

// Aligned "name  value" lines, each value without the blanks that pad it;
// fields the answer left empty are left out, except ApprovedCode,
// ResponseCode and ResponseText after a completed exchange. A reversal's
// reference is a "reversed" line; a decline ends with "declined: " and its
// reason.
std::string AnswerText(const Answer& answer);
// The fields as the library wrote them; ApprovedCode only after a completed
// exchange (result 100), and "reason" after a decline.
nlohmann::ordered_json AnswerJson(const Answer& answer);
// The JSON object on one line; bytes that are not UTF-8 become U+FFFD.
std::string AnswerJsonText(const Answer& answer);

// 0 approved, 1 declined (the exchange completed without approval), 2 any
// other result.
int ExitStatus(int result, const std::string& approvedCode);

}  // namespace posctl

#endif
