/*
 * Reads a certification plan from YAML and checks it on the way, so that a plan that comes out has
 * known keys, known names and numbers in range. Control goes down from ReadPlanText to ReadCase,
 * ReadStep and ReadExpected, each filling one level of the plan. Order matters: the settings are
 * read before the cases, and a step's own values before its expected requests, because the lower
 * levels take their defaults from them. A fault at any level is thrown as a PlanError with its
 * line, and ReadPlanText turns it into the caller's error text.
 */
#include "tools/poshost/certify/plan_reader.h"

#include <yaml-cpp/yaml.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <stdexcept>

#include "tools/poshost/certify/basic_plan.h"

namespace poshost {
namespace {

// A fault in the plan, with the line (1-based) it stands on.
struct PlanError : std::runtime_error {
    // The text needs neither source nor line, since ReadPlanText puts both in front of it.
    PlanError(int at, const std::string& text) : std::runtime_error(text), line(at) {}
    int line;
};

// The library counts lines from 0, so a node on the first line has mark 0 and gives 1.
int LineOf(const YAML::Node& node) {
    return node.Mark().line + 1;
}

// Every key of a mapping must be one of these.
void CheckKeys(const YAML::Node& node, std::initializer_list<const char*> known, const char* what) {
    // The readers look keys up by name right after this check, which needs a mapping.
    if (!node.IsMap()) throw PlanError(LineOf(node), std::string(what) + " must be a mapping");
    for (const auto& entry : node) {
        const std::string key = entry.first.as<std::string>();
        // Without this search a misspelt optional key, say "amout", would be ignored and its
        // default used silently. A key that a reader starts to support must therefore also be
        // added to that reader's list.
        bool found = false;
        for (const char* name : known) found = found || key == name;
        if (!found)
            throw PlanError(LineOf(entry.first),
                            "unknown key '" + key + "' in " + std::string(what));
    }
}

// The value as it is written, quoted or not, so a terminal id of 0012 keeps its zeros. A key with
// nothing after the colon is null to YAML, not a scalar, and is refused; an empty quoted string
// passes.
std::string Text(const YAML::Node& node, const char* what) {
    if (!node.IsScalar())
        throw PlanError(LineOf(node), std::string(what) + " must be a single value");
    return node.as<std::string>();
}

// A whole number from low to high, both included. The text is converted here, and not by the YAML
// library, so that the message can name the range and quote the value.
int64_t Number(const YAML::Node& node, const char* what, int64_t low, int64_t high) {
    const std::string text = Text(node, what);
    std::size_t used = 0;
    long long value = -1;
    try {
        value = std::stoll(text, &used);
    } catch (const std::exception&) {
        // Text that is no number, or too large for the type, ends here. With used at 0 it differs
        // from the size of any text that is not empty, so the test below refuses it.
        used = 0;
    }
    // stoll stops at the first character it cannot use: "12ab" gives 12 with 2 of 4 characters
    // used and is refused. Empty text needs its own test, because there 0 used characters equal
    // the size.
    if (used != text.size() || text.empty() || value < low || value > high)
        throw PlanError(LineOf(node), std::string(what) + " must be a whole number from " +
                                          std::to_string(low) + " to " + std::to_string(high) +
                                          ", not '" + text + "'");
    return value;
}

// A time from 1 ms to one hour, which fits an int. Zero is refused, so a forbidden behaviour
// cannot be given the 0 that stands for the whole step.
int Millis(const YAML::Node& node, const char* what) {
    return static_cast<int>(Number(node, what, 1, 3600000));
}

// A YAML value as the JSON that the scenario's rule reader takes: quoted
// scalars stay text, plain ones become numbers, booleans or null where they
// read as such.
nlohmann::json JsonOf(const YAML::Node& node) {
    if (node.IsMap()) {
        nlohmann::json object = nlohmann::json::object();
        for (const auto& entry : node) object[entry.first.as<std::string>()] = JsonOf(entry.second);
        return object;
    }
    if (node.IsSequence()) {
        nlohmann::json array = nlohmann::json::array();
        for (const auto& item : node) array.push_back(JsonOf(item));
        return array;
    }
    // Null is tested before the node is read as text, so that it reaches the rule reader as a JSON
    // null.
    if (node.IsNull()) return nullptr;
    const std::string text = node.as<std::string>();
    // The library tags a quoted scalar with "!". This keeps "05" as text, while a plain 05 goes on
    // and becomes the number 5, so codes with leading zeros need quotes in a host rule.
    if (node.Tag() == "!") return text;
    if (text == "true" || text == "false") return text == "true";
    std::size_t used = 0;
    try {
        const long long value = std::stoll(text, &used);
        // Only a text used up to its end is a number. 1.5 stops after one of three characters and
        // stays text, as does a number too large for the type, which throws and is caught below.
        if (used == text.size()) return value;
    } catch (const std::exception&) {
    }
    return text;
}

// A key that is absent leaves the field as PlanSettings sets it up, so each setting is optional.
// Times are stored as the plan gives them, before any time scale.
void ReadSettings(const YAML::Node& node, PlanSettings& s) {
    CheckKeys(
        node,
        {"mid", "tid", "card", "expiry", "cvc", "answer_wait_ms", "step_limit_ms", "settle_ms"},
        "settings");
    if (node["mid"]) s.mid = Text(node["mid"], "mid");
    if (node["tid"]) s.tid = Text(node["tid"], "tid");
    if (node["card"]) s.card = Text(node["card"], "card");
    if (node["expiry"]) s.expiry = Text(node["expiry"], "expiry");
    if (node["cvc"]) s.cvc = Text(node["cvc"], "cvc");
    if (node["answer_wait_ms"]) s.answerWaitMs = Millis(node["answer_wait_ms"], "answer_wait_ms");
    if (node["step_limit_ms"]) s.stepLimitMs = Millis(node["step_limit_ms"], "step_limit_ms");
    if (node["settle_ms"]) s.settleMs = Millis(node["settle_ms"], "settle_ms");
}

// Reads one expected request and fills in what the plan leaves out. The step must already have its
// action, card, amount and refer, since the defaults come from them.
ExpectedRequest ReadExpected(const YAML::Node& node, const PlanStep& step,
                             const PlanSettings& settings) {
    CheckKeys(node, {"message", "amount", "card", "order_id", "reference", "within_ms", "after"},
              "an expected request");
    ExpectedRequest e;
    e.line = LineOf(node);
    if (!node["message"]) throw PlanError(e.line, "an expected request needs a message");
    e.message = Text(node["message"], "message");
    // A message is known when one of these actions sends it. The default expectation of a step
    // passes here too, so a new transaction must join this list or its steps will be refused.
    bool known = false;
    for (const char* action :
         {"sale", "auth", "capture", "return", "reverse", "point-usage", "point-inquiry",
          "point-return", "point-reverse", "koi-inquiry", "vft-inquiry", "vft-sale", "vft-reverse"})
        known = known || MessageOfAction(action) == e.message;
    if (!known) throw PlanError(LineOf(node["message"]), "unknown message '" + e.message + "'");
    // True when this is the message that the step's own transaction sends. Only then do amount,
    // card and reference default to the step's: in a sale of 1000 that also expects a reversal,
    // the sale's message gets the amount 1000 and the reversal gets none.
    const bool own = e.message == MessageOfAction(step.action);
    if (node["amount"])
        e.amount = Number(node["amount"], "amount", 0, 999999999999);
    else if (own)
        e.amount = step.amount;
    // A value in the plan decides, true or false; without one the card is checked if this is the
    // step's own message and the step has a card. A value that is no boolean throws a YAML
    // exception, which ReadPlanText reports.
    e.card = node["card"] ? node["card"].as<bool>() : own && !step.card.empty();
    e.orderId = node["order_id"] && node["order_id"].as<bool>();
    if (node["reference"]) {
        e.reference = Text(node["reference"], "reference");
        if (e.reference != "order-id" && e.reference != "hostlogkey")
            throw PlanError(LineOf(node["reference"]),
                            "reference must be order-id or hostlogkey, not '" + e.reference + "'");
    } else if (own && (e.message == "reversal" || e.message == "point-reversal" ||
                       e.message == "vft-reversal")) {
        // A reversal that refers to an earlier step is expected to name it by hostlogkey, and one
        // that does not by order id.
        e.reference = step.refer.empty() ? "order-id" : "hostlogkey";
    }
    e.withinMs = node["within_ms"] ? Millis(node["within_ms"], "within_ms") : settings.stepLimitMs;
    if (node["after"]) {
        const std::string after = Text(node["after"], "after");
        if (after != "lost-answer" && after != "start")
            throw PlanError(LineOf(node["after"]),
                            "after must be start or lost-answer, not '" + after + "'");
        e.afterLostAnswer = after == "lost-answer";
    }
    return e;
}

// The set holds the ids of the steps before this one in the same case, so a step can refer neither
// to itself nor to a later one.
PlanStep ReadStep(const YAML::Node& node, const PlanSettings& settings,
                  const std::set<std::string>& earlier) {
    CheckKeys(node,
              {"do", "id", "card", "amount", "instalments", "vftcode", "koicode", "refer",
               "trancode", "expect", "forbid"},
              "a step");
    PlanStep step;
    step.line = LineOf(node);
    if (!node["do"]) throw PlanError(step.line, "a step needs 'do': the till's transaction");
    step.action = Text(node["do"], "do");
    if (MessageOfAction(step.action).empty())
        throw PlanError(LineOf(node["do"]), "unknown transaction '" + step.action + "'");
    if (node["id"]) step.id = Text(node["id"], "id");
    // These transactions take the card of the settings when the step names none. Others, such as
    // capture or reverse, stay without a card unless the plan gives one, and then their default
    // expectation does not check a card either.
    const bool carded = step.action == "sale" || step.action == "auth" ||
                        step.action == "point-usage" || step.action == "point-inquiry" ||
                        step.action == "koi-inquiry" || step.action == "vft-inquiry" ||
                        step.action == "vft-sale";
    step.card = node["card"] ? Text(node["card"], "card") : carded ? settings.card : "";
    if (node["amount"]) step.amount = Number(node["amount"], "amount", 0, 999999999999);
    if (node["instalments"])
        step.instalments = std::to_string(Number(node["instalments"], "instalments", 1, 99));
    if (node["vftcode"]) step.vftcode = Text(node["vftcode"], "vftcode");
    if (node["koicode"]) step.koicode = Text(node["koicode"], "koicode");
    if (node["trancode"]) step.trancode = Text(node["trancode"], "trancode");
    if (node["refer"]) {
        step.refer = Text(node["refer"], "refer");
        if (!earlier.count(step.refer))
            throw PlanError(LineOf(node["refer"]),
                            "refer names no earlier step of the case: '" + step.refer + "'");
    }
    // An empty list is allowed and differs from leaving the key out: with it the step expects
    // nothing, while without the key it expects its own message.
    if (node["expect"]) {
        if (!node["expect"].IsSequence())
            throw PlanError(LineOf(node["expect"]), "expect must be a list");
        for (const auto& item : node["expect"])
            step.expect.push_back(ReadExpected(item, step, settings));
    } else {
        // The default expectation is built as a node and read like a written one, so both get the
        // same defaults. A node made in code has no place in the plan, which is why its line is
        // replaced by the step's.
        YAML::Node own;
        own["message"] = MessageOfAction(step.action);
        step.expect.push_back(ReadExpected(own, step, settings));
        step.expect.back().line = step.line;
    }
    if (node["forbid"]) {
        if (!node["forbid"].IsSequence())
            throw PlanError(LineOf(node["forbid"]), "forbid must be a list");
        // An entry is either just a name or a mapping of a name and a time limit. The short form
        // leaves the limit at its default.
        for (const auto& item : node["forbid"]) {
            ForbiddenBehaviour f;
            f.line = LineOf(item);
            std::string name;
            if (item.IsMap()) {
                CheckKeys(item, {"behaviour", "within_ms"}, "a forbidden behaviour");
                if (!item["behaviour"])
                    throw PlanError(f.line, "a forbidden behaviour needs 'behaviour'");
                name = Text(item["behaviour"], "behaviour");
                if (item["within_ms"]) f.withinMs = Millis(item["within_ms"], "within_ms");
            } else {
                name = Text(item, "a forbidden behaviour");
            }
            if (!ParseForbidden(name, f.behaviour))
                throw PlanError(f.line, "unknown forbidden behaviour '" + name + "'");
            step.forbid.push_back(f);
        }
    }
    return step;
}

PlanCase ReadCase(const YAML::Node& node, const PlanSettings& settings) {
    CheckKeys(node, {"id", "title", "instruction", "host", "needs", "steps"}, "a case");
    PlanCase c;
    c.line = LineOf(node);
    // Checked together before any is read, so that a missing key is reported by its name with the
    // line of the case.
    for (const char* key : {"id", "title", "instruction", "steps"})
        if (!node[key]) throw PlanError(c.line, std::string("a case needs '") + key + "'");
    c.id = Text(node["id"], "id");
    c.title = Text(node["title"], "title");
    c.instruction = Text(node["instruction"], "instruction");
    if (node["needs"]) {
        const std::string needs = Text(node["needs"], "needs");
        if (needs != "envelope")
            throw PlanError(LineOf(node["needs"]), "needs must be envelope, not '" + needs + "'");
        c.needsEnvelope = true;
    }
    if (node["host"]) {
        if (!node["host"].IsSequence())
            throw PlanError(LineOf(node["host"]), "host must be a list of rules");
        for (const auto& item : node["host"]) {
            OutcomeRule rule;
            std::string error;
            // The rule goes through JSON to the scenario's own parser, so a plan accepts the same
            // rules as a scenario. The parser's reason is reported with the line of the rule.
            if (!ParseRule(JsonOf(item), rule, error)) throw PlanError(LineOf(item), error);
            // A rule without a name takes that of its case: "case c1" for the id c1.
            if (rule.outcome.rule.empty()) rule.outcome.rule = "case " + c.id;
            c.hostRules.push_back(rule);
        }
    }
    if (!node["steps"].IsSequence() || node["steps"].size() == 0)
        throw PlanError(LineOf(node["steps"]), "steps must be a list of at least one step");
    // Starts empty for each case, so references cannot cross cases. An id is added after its step
    // has been read, which keeps a step from referring to itself.
    std::set<std::string> earlier;
    for (const auto& item : node["steps"]) {
        c.steps.push_back(ReadStep(item, settings, earlier));
        if (!c.steps.back().id.empty()) earlier.insert(c.steps.back().id);
    }
    return c;
}

}  // namespace

bool ReadPlanText(const std::string& text, const std::string& source, CertificationPlan& plan,
                  std::string& error) {
    try {
        const YAML::Node root = YAML::Load(text);
        if (!root.IsMap()) throw PlanError(1, "a plan is a mapping with 'plan' and 'cases'");
        CheckKeys(root, {"plan", "title", "settings", "cases"}, "the plan");
        // Filled apart from the caller's plan and moved into it at the end, so a failed read
        // leaves that plan as it was.
        CertificationPlan read;
        // The text is kept unchanged because PlanDigest hashes it for the evidence pack.
        read.text = text;
        if (!root["plan"]) throw PlanError(1, "the plan needs 'plan': its name");
        read.name = Text(root["plan"], "plan");
        if (root["title"]) read.title = Text(root["title"], "title");
        // Read before the cases wherever it stands in the text, since steps take their card and
        // time limits from it.
        if (root["settings"]) ReadSettings(root["settings"], read.settings);
        if (!root["cases"] || !root["cases"].IsSequence() || root["cases"].size() == 0)
            throw PlanError(root["cases"] ? LineOf(root["cases"]) : 1,
                            "the plan needs 'cases': a list of at least one case");
        std::set<std::string> ids;
        for (const auto& item : root["cases"]) {
            read.cases.push_back(ReadCase(item, read.settings));
            // insert reports whether the id was new, so the second case with an id is refused on
            // its own line.
            if (!ids.insert(read.cases.back().id).second)
                throw PlanError(read.cases.back().line,
                                "a second case with the id '" + read.cases.back().id + "'");
        }
        plan = std::move(read);
        return true;
    } catch (const PlanError& e) {
        // Gives, for example, "my.yaml:12: unknown key 'amout' in a step".
        error = source + ":" + std::to_string(e.line) + ": " + e.what();
    } catch (const YAML::Exception& e) {
        // Faults the library finds itself, such as broken syntax. Its msg is used and not what(),
        // which would repeat the position in the library's own form.
        error = source + ":" + std::to_string(e.mark.line + 1) + ": " + e.msg;
    }
    return false;
}

// The name "basic" is taken by the built-in plan, so a file of that name needs a path such as
// ./basic. A file is read in binary mode, which keeps the digest that of its exact bytes.
bool LoadPlan(const std::string& name, CertificationPlan& plan, std::string& error) {
    if (name == "basic") return ReadPlanText(BasicPlanText(), "basic", plan, error);
    std::ifstream file(name, std::ios::binary);
    if (!file) {
        error = "cannot read the plan " + name;
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    // An empty file is caught by the reader, because empty text is no mapping.
    return ReadPlanText(text.str(), name, plan, error);
}

}  // namespace poshost
