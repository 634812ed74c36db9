#ifndef POSCTL_INPUT_RULES_H
#define POSCTL_INPUT_RULES_H

// The rule behind each input check of the library that a posctl command can
// fail, in words and naming its option: what posctl adds to a result of 131
// to 187, so that the user sees what to type instead. posctl(1) states the
// same rules.

#include <string>
#include <vector>

#include "tools/posctl/transactions.h"

namespace posctl {

// Whose checks a rule is of, as bits: a rule may hold for several.
constexpr unsigned kCardChecks = 1, kVftChecks = 2, kKoiChecks = 4;

struct InputRule {
    int code;
    unsigned checks;  // kCardChecks, kVftChecks, kKoiChecks
    bool reversal;    // replaces the rule of its code for the commands that name an earlier one
    const char* text;
};

// Every rule, in the order of the result codes.
const std::vector<InputRule>& InputRules();

// The rule that result `code` of `transaction` stands for; empty when the
// code is not an input check that the command can fail.
std::string InputRuleText(const Transaction& transaction, int code);

}  // namespace posctl

#endif
