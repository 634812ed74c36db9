#include "tools/posctl/result_codes.h"

#include <cstring>

namespace posctl {

const ResultCode kResultCodes[] = {
    {0, "nothing done"},
    {100, "the exchange completed"},
    {103, "the answer failed its LRC check"},
    {105, "the request could not be enciphered (envelope or key text refused)"},
    {106, "the enveloped answer could not be deciphered or verified"},
    {113, "no connection to the host after all attempts"},
    {115, "receiving failed, or the host closed the connection without answering"},
    {120, "the request was not sent in full"},
    {121, "no answer within the time limit"},
    {131, "card number invalid"},
    {132, "host log key invalid"},
    {133, "authorisation code invalid"},
    {134, "host address missing"},
    {135, "port invalid"},
    {137, "amount missing or invalid"},
    {138, "expiry date invalid"},
    {139, "CVV2 invalid"},
    {140, "instalment number invalid or not allowed for the transaction code"},
    {141, "own address (key text) empty or invalid"},
    {142, "merchant number invalid"},
    {143, "terminal number invalid (KOI inquiry: also the sequence number)"},
    {144, "order identifier invalid"},
    {147, "currency not TL or YT"},
    {148, "library version text invalid"},
    {156, "VFT code invalid"},
    {157, "KOI code invalid"},
    {180, "point multiplier and extra points both given"},
    {181, "sequence number invalid (KOI inquiry: card number invalid)"},
    {182, "VFT kind outside 0 to 3"},
    {184, "transaction code invalid"},
    {185, "point transaction type invalid"},
    {186, "extra points invalid"},
    {187, "point multiplier invalid"},
    {188, "transaction kind unknown"},
    {301, "the answer could not be parsed"},
    {401, "the request could not be laid out"},
};
const int kResultCodeCount = sizeof kResultCodes / sizeof kResultCodes[0];

const char* ResultMeaning(int code) {
  for (const ResultCode& entry : kResultCodes)
    if (entry.code == code) return entry.meaning;
  return "unknown result code";
}

const char* ApprovalMeaning(const char* approvedCode) {
  if (std::strcmp(approvedCode, "1") == 0) return "approved";
  if (std::strcmp(approvedCode, "2") == 0) return "approved with a message";
  if (std::strcmp(approvedCode, "0") == 0) return "declined";
  return "no decision";
}

}  // namespace posctl
