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
};

// What happened to the request, in words: the exchange completed, nothing
// was sent (and why), or it was sent without a usable answer (the host may
// have booked it).
std::string ExchangeText(const Answer& answer);

// Reads the transaction's outputs out of the call's buffers.
Answer CollectAnswer(const Transaction& transaction, const CallBuffers& call, int result,
                     std::vector<NamedText> request);

// Aligned "name  value" lines; fields the answer left empty are left out,
// except ApprovedCode, ResponseCode and ResponseText.
std::string AnswerText(const Answer& answer);
nlohmann::ordered_json AnswerJson(const Answer& answer);
// The JSON object on one line; bytes that are not UTF-8 become U+FFFD.
std::string AnswerJsonText(const Answer& answer);

// 0 approved, 1 declined (the exchange completed without approval), 2 any
// other result.
int ExitStatus(int result, const std::string& approvedCode);

}  // namespace posctl

#endif
