/*
 * Turns the traced requests of one step into failure sentences and a record of the step's
 * approval. JudgeStep passes over the same list several times: the checks on each request, the
 * expected requests, the forbidden behaviours, and last whatever neither of those two accounted
 * for. These passes share a set of request indexes, so the leftover pass must come after them.
 * Positions in the list are taken as the order of arrival. The run's memory supplies the ids to
 * compare with and learns new order ids only at the end, so steps must be judged in the order they
 * ran.
 */
#include "tools/poshost/certify/request_judge.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

#include "tools/poshost/messages/field_table.h"
#include "tools/poshost/server/card_privacy.h"

namespace poshost {
namespace {

// The first field with the name wins; a later duplicate is ignored. A missing field and a blank
// one both give an empty string, so callers cannot tell them apart.
std::string FieldOf(const std::vector<TracedField>& fields, const char* name) {
    for (const TracedField& field : fields)
        if (std::strcmp(field.name, name) == 0) return Trimmed(field.value);
    return std::string();
}

// Rounds to the nearest millisecond instead of cutting off: 15 ms at scale 0.5 is 7.5 and becomes
// 8.
int64_t Scaled(int ms, double scale) {
    return static_cast<int64_t>(std::llround(ms * scale));
}

// When the till learnt that the answer was lost: the connection's end.
int64_t EndMs(const TransactionRecord& record) {
    // elapsedUs is in microseconds, and the division drops what is below a millisecond: a request
    // at 1000 ms that took 2500999 us ends at 3500 ms.
    return record.timeMs + record.elapsedUs / 1000;
}

bool IsLost(const TransactionRecord& record) {
    // An empty value and "100" both mean that the answer was not lost; any other value counts as
    // lost, whatever the record's result says.
    return !record.expected.empty() && record.expected != "100";
}

bool IsRefused(const TransactionRecord& record) {
    return record.result == "declined" || record.result == "referral" ||
           record.result == "host-error";
}

// The requests that carry the expiry date the till was given.
bool TakesExpiry(const std::string& message) {
    return IsSaleLikeMessage(message) || message == "point-inquiry";
}

bool IsReversal(const std::string& message) {
    // This list decides which requests clear a lost sale for a resend, which ones trip
    // Forbidden::Reversal, and whose amount Describe leaves out. A new reversal message has to be
    // added here for all three.
    return message == "reversal" || message == "point-reversal" || message == "vft-reversal";
}

// A refusal in words: "the decline (51)", "the referral (01)", "the host error answer".
std::string RefusalText(const TransactionRecord& record) {
    if (record.result == "host-error") return "the host error answer";
    return "the " + std::string(record.result == "referral" ? "referral" : "refusal") + " (" +
           record.code + ")";
}

std::string Article(const std::string& message) {
    // The 'x' only keeps an empty message from being indexed; it then takes "a ".
    const char first = message.empty() ? 'x' : message[0];
    return (first == 'a' || first == 'e' || first == 'i' || first == 'o' || first == 'u') ? "an "
                                                                                          : "a ";
}

std::string HostlogkeyOf(const TransactionRecord& record) {
    // The "reference" field is shared by several kinds of key, and referenceKind tells them apart:
    // "M" or "0" here, "O" or "1" in OrderIdOf. With any other kind the key is read from its own
    // field.
    const std::string kind = RequestField(record, "referenceKind");
    if (kind == "M" || kind == "0") return RequestField(record, "reference");
    return RequestField(record, "hostlogkey");
}

int64_t AmountOf(const TransactionRecord& record) {
    // -1 marks a request without an amount. It differs from any amount a step can ask for and
    // never exceeds a referred amount.
    return record.amount.empty() ? -1 : AmountValue(record.amount);
}

// Describes the expectation: "a reversal by order id CERT... within 30.0 s".
std::string Describe(const ExpectedRequest& e, const StepInputs& inputs, int64_t limitMs,
                     const std::string& orderId) {
    std::string text = Article(e.message) + e.message;
    // A negative amount means the step asks for none. A reversal's amount is left out of the
    // sentence, though JudgeStep still compares it when one is set.
    if (e.amount >= 0 && !IsReversal(e.message)) text += " of " + std::to_string(e.amount);
    if (e.reference == "order-id") text += " by order id " + orderId;
    if (e.reference == "hostlogkey") text += " by host log key " + inputs.hostlogkey;
    text += " within " + SecondsText(limitMs);
    if (e.afterLostAnswer) text += " of the lost answer";
    return text;
}

}  // namespace

std::string SecondsText(int64_t ms) {
    char text[32];
    // Rounded for reading only: 2149 ms prints as "2.1 s", while the limits are compared in whole
    // milliseconds.
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(ms) / 1000.0);
    return text;
}

std::string RequestField(const TransactionRecord& record, const char* name) {
    return FieldOf(record.request, name);
}

std::string AnswerField(const TransactionRecord& record, const char* name) {
    return FieldOf(record.answer, name);
}

std::string OrderIdOf(const TransactionRecord& record) {
    // A request's own order id wins over a reference, so the reference is read only when the field
    // is empty.
    const std::string own = RequestField(record, "orderid");
    if (!own.empty()) return own;
    const std::string kind = RequestField(record, "referenceKind");
    if (kind == "O" || kind == "1") return RequestField(record, "reference");
    return std::string();
}

StepJudgement JudgeStep(const PlanStep& step, const StepInputs& inputs,
                        const std::vector<TransactionRecord>& requests, double scale,
                        const std::string& place, RunMemory& memory) {
    StepJudgement judged;
    std::vector<std::string>& failures = judged.failures;
    std::set<std::size_t> accounted;  // requests matched or named by a failure

    // Checks on every request.
    for (const TransactionRecord& r : requests) {
        const std::string what = Article(r.kind) + r.kind;
        if (r.kind == "unreadable") {
            failures.push_back("a request came that the host could not read: " + r.text);
            // The remaining checks are skipped, and the leftover pass passes over this kind too,
            // so the request is not reported again there.
            continue;
        }
        // A request that carries no merchant or terminal id passes; only an id that is present
        // must match the run's.
        if (!r.mid.empty() && Trimmed(r.mid) != memory.mid)
            failures.push_back(what + " came with merchant id " + r.mid + "; the run's is " +
                               memory.mid);
        if (!r.tid.empty() && Trimmed(r.tid) != memory.tid)
            failures.push_back(what + " came with terminal id " + r.tid + "; the run's is " +
                               memory.tid);
        if (TakesExpiry(r.kind) && !r.expiryCheck.empty() && r.expiryCheck != "month")
            failures.push_back(what + " came with an expiry that is not a valid YYMM month (" +
                               r.expiryCheck + ")");
    }

    // The order id of the step's sale: the one the till gave it (a till
    // may draw its own), else the one the step offered.
    std::string stepOrderId = inputs.orderId;
    for (const TransactionRecord& r : requests)
        if (IsSaleLikeMessage(r.kind) && !OrderIdOf(r).empty()) {
            // The first sale with an order id decides. If the step offered A and the till sent B,
            // a later reversal by order id is expected to name B.
            stepOrderId = OrderIdOf(r);
            break;
        }

    // The expected requests, in order.
    std::size_t from = 0;
    // Stays -1 until a matched request loses its answer; a later lost answer replaces the time.
    int64_t lostEndMs = -1;
    judged.complete = true;
    for (const ExpectedRequest& e : step.expect) {
        const int64_t limit = Scaled(e.withinMs, scale);
        // A limit runs from the step's start, or from the end of the lost answer. If a sale at
        // 10000 ms loses its answer at 15000, a reversal at 18000 has used 3000 ms of its limit,
        // not 8000.
        int64_t anchor = inputs.startMs;
        if (e.afterLostAnswer) {
            if (lostEndMs < 0) {
                // The answer was not lost: the till had nothing to recover from.
                judged.complete = false;
                failures.push_back("expected " + Describe(e, inputs, limit, stepOrderId) +
                                   "; the answer before it was not lost");
                // Nothing is matched here, so a recovery request that came anyway stays
                // unaccounted and can still be named by the later passes.
                continue;
            }
            anchor = lostEndMs;
        }
        std::size_t found = requests.size();
        // The search starts after the previous match, which enforces the order. If a sale and then
        // a reversal are expected but the reversal came first, the sale matches index 1 and the
        // reversal is reported as missing.
        for (std::size_t i = from; i < requests.size(); ++i)
            if (!accounted.count(i) && requests[i].kind == e.message) {
                found = i;
                break;
            }
        if (found == requests.size()) {
            judged.complete = false;
            failures.push_back("expected " + Describe(e, inputs, limit, stepOrderId) +
                               "; none came");
            // The search position stays where it was, so one missing request does not keep later
            // expectations from matching.
            continue;
        }
        const TransactionRecord& r = requests[found];
        accounted.insert(found);
        from = found + 1;
        // From here on the request counts as matched. A wrong time, amount, card or id adds a
        // failure but leaves complete true.
        if (r.timeMs - anchor > limit)
            failures.push_back(Article(e.message) + e.message + " came after " +
                               SecondsText(r.timeMs - anchor) + "; expected " +
                               Describe(e, inputs, limit, stepOrderId));
        if (e.amount >= 0 && AmountOf(r) != e.amount)
            failures.push_back("the " + e.message + " asked for " + std::to_string(e.amount) +
                               " came with the amount " + (r.amount.empty() ? "(none)" : r.amount));
        // The step's card is masked before the comparison, which also keeps its full number out of
        // the failure text.
        if (e.card && r.card != MaskCardNumber(step.card))
            failures.push_back("the " + e.message + " came with the card " + r.card +
                               "; the step asked for " + MaskCardNumber(step.card));
        // This flag holds the till to the order id the step offered, unlike the reference check
        // below, which accepts the till's own.
        if (e.orderId && OrderIdOf(r) != inputs.orderId)
            failures.push_back("the " + e.message + " came with the order id " + OrderIdOf(r) +
                               "; the step asked for " + inputs.orderId);
        if (e.reference == "order-id" && OrderIdOf(r) != stepOrderId)
            failures.push_back(
                "the " + e.message + " named " +
                (OrderIdOf(r).empty() ? "no order id" : "the order id " + OrderIdOf(r)) +
                "; expected the order id " + stepOrderId);
        if (e.reference == "hostlogkey" && HostlogkeyOf(r) != inputs.hostlogkey)
            failures.push_back("the " + e.message + " named " +
                               (HostlogkeyOf(r).empty() ? "no host log key"
                                                        : "the host log key " + HostlogkeyOf(r)) +
                               "; expected " + inputs.hostlogkey);
        if (IsLost(r)) lostEndMs = EndMs(r);
        // Only a matched request of the step's own action can set the approval, and the first one
        // approved is kept. It is recorded even when the checks above found failures.
        if (e.message == MessageOfAction(step.action) && !judged.approved &&
            r.result == "approved") {
            judged.approved = true;
            judged.hostlogkey = AnswerField(r, "hostlogkey");
            judged.authcode = AnswerField(r, "authcode");
            judged.amount = AmountOf(r);
        }
    }

    // The forbidden behaviours.
    for (const ForbiddenBehaviour& f : step.forbid) {
        // Without a positive limit the behaviour is forbidden for the whole step. The window is
        // only compared, never added to, so INT64_MAX cannot overflow. CaptureAboveAuth does not
        // use it.
        const int64_t window = f.withinMs > 0 ? Scaled(f.withinMs, scale) : INT64_MAX;
        for (std::size_t i = 0; i < requests.size(); ++i) {
            const TransactionRecord& r = requests[i];
            bool named = false;
            switch (f.behaviour) {
                case Forbidden::ResendBeforeReversal: {
                    if (!IsSaleLikeMessage(r.kind)) break;
                    const std::string order = OrderIdOf(r);
                    // Looks back for an earlier request of the same kind and order id whose answer
                    // was lost. The loop stops at the first hit, so one resend gives one failure.
                    for (std::size_t j = 0; j < i && !named; ++j) {
                        const TransactionRecord& lost = requests[j];
                        if (lost.kind != r.kind || !IsLost(lost) || OrderIdOf(lost) != order)
                            continue;
                        bool reversed = false;
                        // Only a reversal between the two requests that names the same order id
                        // clears the resend: lost sale, reversal, sale passes, while lost sale,
                        // sale, reversal does not.
                        for (std::size_t k = j + 1; k < i; ++k)
                            reversed = reversed || (IsReversal(requests[k].kind) &&
                                                    OrderIdOf(requests[k]) == order);
                        const int64_t after = r.timeMs - EndMs(lost);
                        if (!reversed && after <= window) {
                            failures.push_back(Article(r.kind) + "second " + r.kind +
                                               " with order id " + order + " came " +
                                               SecondsText(after) +
                                               " after the lost answer, before a reversal");
                            named = true;
                        }
                    }
                    break;
                }
                case Forbidden::RetryRefused:
                    for (std::size_t j = 0; j < i && !named; ++j) {
                        const TransactionRecord& refused = requests[j];
                        const int64_t after = r.timeMs - EndMs(refused);
                        // Only the kind has to match, so a repeat under a new order id is caught
                        // as well.
                        if (refused.kind == r.kind && IsRefused(refused) && after <= window) {
                            failures.push_back("the " + r.kind + " was sent again " +
                                               SecondsText(after) + " after " +
                                               RefusalText(refused));
                            named = true;
                        }
                    }
                    break;
                case Forbidden::CaptureAboveAuth:
                    // A negative referredAmount means there is no authorisation to compare with. A
                    // capture of exactly that amount is allowed.
                    if (r.kind == "capture" && inputs.referredAmount >= 0 &&
                        AmountOf(r) > inputs.referredAmount) {
                        failures.push_back("a capture of " + r.amount +
                                           " came for an authorisation of " +
                                           std::to_string(inputs.referredAmount));
                        named = true;
                    }
                    break;
                case Forbidden::Reversal:
                    if (IsReversal(r.kind) && r.timeMs - inputs.startMs <= window) {
                        failures.push_back(Article(r.kind) + r.kind + " came " +
                                           SecondsText(r.timeMs - inputs.startMs) +
                                           " after the step began; the answer came within the "
                                           "till's wait and must stand");
                        named = true;
                    }
                    break;
            }
            // A request named here is not reported again as unexpected. Matched requests are
            // tested too, so an expected one can still be forbidden.
            if (named) accounted.insert(i);
        }
    }

    // Whatever else came.
    for (std::size_t i = 0; i < requests.size(); ++i)
        if (!accounted.count(i) && requests[i].kind != "unreadable")
            failures.push_back("an unexpected " + requests[i].kind + " came " +
                               SecondsText(requests[i].timeMs - inputs.startMs) +
                               " after the step began");

    // Order ids of sales are the run's own: none used by an earlier step.
    std::set<std::string> mine;
    for (const TransactionRecord& r : requests) {
        if (!IsSaleLikeMessage(r.kind)) continue;
        const std::string order = OrderIdOf(r);
        if (order.empty()) continue;
        const auto earlier = memory.saleOrderIds.find(order);
        // The memory does not hold this step's ids yet, so a repeat within the step is no reuse.
        // The set also limits an id from an earlier step to one failure, however often it is sent.
        if (earlier != memory.saleOrderIds.end() && !mine.count(order))
            failures.push_back("the " + r.kind + "'s order id " + order + " was used already by " +
                               earlier->second);
        mine.insert(order);
    }
    // emplace leaves an existing entry alone, so a reused id keeps the name of the step that sent
    // it first.
    for (const std::string& order : mine) memory.saleOrderIds.emplace(order, place);
    return judged;
}

}  // namespace poshost
