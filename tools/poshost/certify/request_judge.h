#ifndef POSHOST_CERTIFY_REQUEST_JUDGE_H
#define POSHOST_CERTIFY_REQUEST_JUDGE_H

// Judges what the till sent during one step: the requests the step expects,
// each in time and with the asked-for amount, card and order id; the
// behaviours it forbids; and the checks that hold for every request of a
// run (the run's merchant and terminal ids, an expiry that is a YYMM month,
// order ids of sales not used before). Every failure is one sentence that
// names what happened.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/poshost/certify/certification_plan.h"
#include "tools/poshost/server/transaction_feed.h"

namespace poshost {

// What a step asked the till for, as the run made it.
struct StepInputs {
    std::string orderId;
    std::string hostlogkey, authcode;  // of the referred step's approval
    int64_t referredAmount = -1;       // the amount the referred step booked
    int64_t startMs = 0;               // when the step began (since the epoch)
};

// What the run remembers across steps: order ids of the sales sent so far.
struct RunMemory {
    std::string mid, tid;
    std::map<std::string, std::string> saleOrderIds;  // order id -> "case/step" that sent it
};

struct StepJudgement {
    std::vector<std::string> failures;
    bool complete = false;  // every expected request came (guided steps end on it)
    // The step's own request, when it came and was approved: what later
    // steps refer to.
    bool approved = false;
    std::string hostlogkey, authcode;
    int64_t amount = -1;
};

// scale multiplies every time limit; place names the step in the run
// ("void-by-hostlogkey/2") for the order ids it sends. The memory learns the
// step's order ids.
StepJudgement JudgeStep(const PlanStep& step, const StepInputs& inputs,
                        const std::vector<TransactionRecord>& requests, double scale,
                        const std::string& place, RunMemory& memory);

// The order id a request carries or names: a sale's own, or the reference
// of a reversal by order id; empty when none.
std::string OrderIdOf(const TransactionRecord& record);
// A traced field's value, blanks trimmed; empty when the record has none.
std::string RequestField(const TransactionRecord& record, const char* name);
std::string AnswerField(const TransactionRecord& record, const char* name);

// Seconds with one decimal: "2.1 s".
std::string SecondsText(int64_t ms);

}  // namespace poshost

#endif
