#ifndef POSHOST_SCENARIO_H
#define POSHOST_SCENARIO_H

// The outcome rules of a run: the documented test cards and amounts, and
// the rules of a scenario file or of the command line, which come first.
// A rule matches on the facts it names; "times" limits how often it fires.

#include <cstdint>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tools/poshost/rules/outcome.h"

namespace poshost {

struct OutcomeRule {
    std::map<std::string, std::string> match;  // fact name -> value
    Outcome outcome;
    int times = -1;  // -1: every time
};

// A documented test card: its outcome and its starting point balance.
struct TestCard {
    const char* number;
    const char* purpose;
    int64_t points;
    Outcome outcome;
};

const std::vector<TestCard>& TestCards();

// A documented test amount (minor units) and its outcome.
struct TestAmount {
    const char* amount;
    const char* purpose;
    Outcome outcome;
};

const std::vector<TestAmount>& TestAmounts();

// The message names that rules and --fault-on match, in the order of
// docs/poshost.md.
const std::vector<const char*>& MessageNames();

// The messages that the test amounts apply to, "a|b|c".
const char* TestAmountMessages();

// Every fault kind but none, in the order of the enum.
const std::vector<Fault>& FaultKinds();

// The keys of a scenario text that no rule reads, each with its line.
std::vector<std::string> UnknownScenarioKeys(const std::string& text);

class Scenario {
  public:
    Scenario();

    // Rules of a scenario file ({"rules": [...]}), all or none; false with a
    // reason. A key that no rule reads (a typo such as "mesage") is refused
    // with its line.
    bool LoadFile(const std::string& path, std::string& error);
    bool AddRules(const nlohmann::json& document, std::string& error);
    void AddRule(OutcomeRule rule);

    // The first rule that matches (rules switched on at run time, scenario
    // rules, then test cards, then test amounts); Normal when none does.
    Outcome Select(const RequestFacts& facts);

    // A rule as the console shows it: its match with the card masked.
    struct RuleView {
        int id = 0;
        std::string name;
        std::string match;    // "message=sale card=4938********0018"
        std::string outcome;  // "fault silence", "decline 51", ...
        int remaining = -1;   // -1: every time
    };
    // Rules switched on at run time; one is gone once spent.
    int AddRuntimeRule(OutcomeRule rule);
    bool RemoveRuntimeRule(int id);
    void ClearRuntimeRules();
    std::vector<RuleView> RuntimeRules() const;
    // The scenario's rules (of the file and --fault): replaced by a new
    // document whole or not at all, or cleared.
    bool ReplaceRules(const nlohmann::json& document, std::string& error);
    void ClearRules();
    std::vector<RuleView> Rules() const;

  private:
    // A rule with its match read once: the fact that each condition looks
    // at, its alternatives and, for the amount, its value.
    struct Condition {
        enum class Fact { Message, Card, Mid, Tid, Reqno, Mode, Vftcode, Check, Amount, Unknown };
        Fact fact = Fact::Unknown;
        std::vector<std::string> alternatives;
        int64_t amount = -1;
    };
    struct ReadyRule {
        OutcomeRule rule;
        std::vector<Condition> conditions;
        int id = 0;
    };
    static ReadyRule Ready(OutcomeRule rule);
    // amount: AmountValue of the facts' amount.
    static bool Matches(const ReadyRule& ready, const RequestFacts& facts, int64_t amount);

    static std::vector<RuleView> Views(const std::vector<ReadyRule>& rules);

    mutable std::mutex mutex_;
    std::vector<ReadyRule> runtime_;
    int nextRuntimeId_ = 1;
    std::vector<ReadyRule> rules_;
    std::vector<ReadyRule> builtIn_;
};

// Reads one rule object; false with a reason.
// As strictly as the console's fault switches: unknown keys, numbers that
// are not whole or out of range, more than four host error entries and
// texts that cannot fit their field or the frame are refused.
bool ParseRule(const nlohmann::json& object, OutcomeRule& rule, std::string& error);

// Amount text to minor units, ignoring leading zeros; -1 when not digits.
int64_t AmountValue(const std::string& text);

}  // namespace poshost

#endif
