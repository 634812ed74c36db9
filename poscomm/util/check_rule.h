#ifndef POSCOMM_UTIL_CHECK_RULE_H
#define POSCOMM_UTIL_CHECK_RULE_H

// The one shape of an input-check table (the card record's, the KOI and VFT
// requests'): one row per rule in the order the rules run, and one runner
// that gives the failure of the first rule that fails: its code and text.

#include <cstddef>
#include <string>

#include "poscomm/api/poscomm.h"
#include "poscomm/util/failure.h"
#include "poscomm/util/failure_text.h"

namespace poscomm {

// One check. `accept` reads its field from `Subject` and may rewrite it
// (padding, a trimmed working copy). The failure text is `failureFormat`
// with its one "%s" filled by `shown`, the field as a text may show it (card
// data masked); both are null for a rule whose failure has no text.
template <class Subject>
struct CheckRule {
    const char* name;
    bool (*accept)(Subject&);
    QelResult code;
    const char* failureFormat;
    std::string (*shown)(const Subject&);
};

// Runs `count` rules in order: no failure when every rule holds, else the
// first that fails, with its code and text (empty when the rule has none).
template <class Subject>
Failure RunChecks(Subject& subject, const CheckRule<Subject>* rules, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const CheckRule<Subject>& rule = rules[i];
        if (rule.accept(subject)) continue;
        if (rule.failureFormat == nullptr) return {rule.code, std::string()};
        return {rule.code, FailureText(rule.failureFormat, rule.shown(subject).c_str())};
    }
    return {};
}

template <class Subject, std::size_t N>
Failure RunChecks(Subject& subject, const CheckRule<Subject> (&rules)[N]) {
    return RunChecks(subject, rules, N);
}

// Card data never goes into a failure text in the clear: a card number keeps
// its first and last four characters (none of them when it is shorter than
// twelve), a CVV2 shows none; each hidden character becomes "*".
std::string MaskedCardNumber(const char* text);
std::string MaskedSecret(const char* text);

}  // namespace poscomm

#endif
