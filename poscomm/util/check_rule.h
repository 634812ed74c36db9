#ifndef POSCOMM_UTIL_CHECK_RULE_H
#define POSCOMM_UTIL_CHECK_RULE_H

// The one shape of an input-check table (the card record's, the KOI and VFT
// requests'): one row per rule in the order the rules run, and one runner
// that gives the failure of the first rule that fails: its code and text.
// A message with several kinds picks its tables from one table of kinds.

#include <cstddef>
#include <cstring>
#include <string>

#include "poscomm/api/poscomm.h"
#include "poscomm/util/failure.h"
#include "poscomm/util/failure_text.h"

namespace poscomm {

// One check. `accept` reads its field from `Subject` and only judges: a rule
// never changes what it checks, and whatever a message pads, copies or trims
// is done by a step outside its rules. The failure text is
// `failureFormat` with its one "%s" filled by `shown`, the field as a text
// may show it (card data masked); both are null for a rule whose failure has
// no text.
template <class Subject>
struct CheckRule {
    const char* name;
    bool (*accept)(const Subject&);
    QelResult code;
    const char* failureFormat;
    std::string (*shown)(const Subject&);
};

// How many of `count` rules hold, in order, before the first that fails.
template <class Subject>
std::size_t RulesHeld(const Subject& subject, const CheckRule<Subject>* rules, std::size_t count) {
    std::size_t held = 0;
    while (held < count && rules[held].accept(subject)) ++held;
    return held;
}

// The failure of rules[held] (none when held is count): its code and text
// (empty when the rule has none).
template <class Subject>
Failure FailureOf(const Subject& subject, const CheckRule<Subject>* rules, std::size_t count,
                  std::size_t held) {
    if (held >= count) return {};
    const CheckRule<Subject>& rule = rules[held];
    if (rule.failureFormat == nullptr) return {rule.code, std::string()};
    return {rule.code, FailureText(rule.failureFormat, rule.shown(subject).c_str())};
}

// Runs `count` rules in order: no failure when every rule holds, else the
// first that fails.
template <class Subject>
Failure RunChecks(const Subject& subject, const CheckRule<Subject>* rules, std::size_t count) {
    return FailureOf<Subject>(subject, rules, count, RulesHeld<Subject>(subject, rules, count));
}

template <class Subject, std::size_t N>
Failure RunChecks(const Subject& subject, const CheckRule<Subject> (&rules)[N]) {
    return RunChecks<Subject>(subject, rules, N);
}

// A table of rules, as a row of the table of kinds names it.
template <class Subject>
struct RuleTable {
    const CheckRule<Subject>* rules = nullptr;
    std::size_t count = 0;

    constexpr RuleTable() = default;
    template <std::size_t N>
    constexpr RuleTable(const CheckRule<Subject> (&table)[N]) : rules(table), count(N) {}
};

// One kind of a message and its rule tables, run one after another (at most
// two; the second may be left out).
template <class Subject, class Kind>
struct KindChecks {
    Kind kind;
    RuleTable<Subject> tables[2];
};

inline bool IsSameKind(const char* a, const char* b) {
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}
template <class Kind>
bool IsSameKind(const Kind& a, const Kind& b) {
    return a == b;
}

// The row of `kind` in a table of kinds, or null when it has none.
template <class Subject, class Kind, std::size_t N>
const KindChecks<Subject, Kind>* ChecksOfKind(const KindChecks<Subject, Kind> (&kinds)[N],
                                              const Kind& kind) {
    for (const KindChecks<Subject, Kind>& row : kinds) {
        if (IsSameKind(row.kind, kind)) return &row;
    }
    return nullptr;
}

// Runs a kind's tables in order: the first failing rule gives the failure.
template <class Subject, class Kind>
Failure RunChecks(const Subject& subject, const KindChecks<Subject, Kind>& checks) {
    for (const RuleTable<Subject>& table : checks.tables) {
        Failure failure = RunChecks<Subject>(subject, table.rules, table.count);
        if (failure.Failed()) return failure;
    }
    return {};
}

// Card data never goes into a failure text in the clear: a card number keeps
// its first and last four characters (none of them when it is shorter than
// twelve), a CVV2 shows none; each hidden character becomes "*".
std::string MaskedCardNumber(const char* text);
std::string MaskedSecret(const char* text);

}  // namespace poscomm

#endif
