#include "tools/poshost/rules/scenario.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

#include "tools/poshost/rules/host_checks.h"
#include "tools/poshost/server/card_privacy.h"
#include "tools/poshost/server/escaped_text.h"

namespace poshost {
namespace {

using nlohmann::json;
using Answer = Outcome::Answer;

Outcome Decline(const char* code, const char* text) {
    Outcome o;
    o.answer = Answer::Decline;
    o.code = code;
    o.text = text;
    return o;
}

Outcome Referral(const char* text) {
    Outcome o;
    o.answer = Answer::Referral;
    o.text = text;
    return o;
}

Outcome HostError() {
    Outcome o;
    o.answer = Answer::HostError;
    o.errors = {{"0099", "SYSTEM ERROR - TRY AGAIN LATER"}, {"0098", "SWITCH NOT AVAILABLE"}};
    return o;
}

Outcome WithFault(Fault fault) {
    Outcome o;
    o.fault = fault;
    return o;
}

Outcome Campaigns() {
    Outcome o;
    o.messages = {std::string("WEEKEND OFFER: 3 EXTRA INSTALMENTS ON ELECTRONICS"), std::nullopt,
                  std::nullopt, std::string("DOUBLE POINTS AT PARTNER FUEL STATIONS")};
    return o;
}

Outcome WrongEcho() {
    Outcome o;
    o.wrongEcho = true;
    return o;
}

Outcome PlainText() {
    Outcome o;
    o.answer = Answer::Text;
    o.text = "0077 HOST IS CLOSED FOR THE DAY";
    return o;
}

Outcome BadLength() {
    Outcome o;
    o.lengthText = "00A1";
    return o;
}

Outcome VftSpecial() {
    Outcome o;
    o.vftTag = true;
    o.vftApproval = "SA";
    return o;
}

// The documented test cards (docs/poshost.md); keep them stable.
const std::vector<TestCard> kTestCards = {
    {"4938410000000018", "approved, 50000 points; one KOI campaign", 50000, Outcome{}},
    {"4938410000000026", "approved, no points; no KOI campaign", 0, Outcome{}},
    {"4938410000003004", "approved with campaign blocks 1 and 4; three KOI campaigns", 50000,
     Campaigns()},
    {"4938410000003095", "approved; nine KOI campaigns in the table, eight sent", 50000, Outcome{}},
    {"4938410000000059", "declined 05 DO NOT HONOUR", 50000, Decline("05", "DO NOT HONOUR")},
    {"4938410000000513", "declined 51 INSUFFICIENT FUNDS", 50000,
     Decline("51", "INSUFFICIENT FUNDS")},
    {"4938410000000547", "declined 54 EXPIRED CARD", 50000, Decline("54", "EXPIRED CARD")},
    {"4938410000000414", "declined 41 LOST CARD - PICK UP", 50000,
     Decline("41", "LOST CARD - PICK UP")},
    {"4938410000001016", "answer code 01, CALL YOUR BANK", 50000, Referral("0001 CALL YOUR BANK")},
    {"4938410000002006", "host error answer TVXERR, two entries", 50000, HostError()},
    {"4938410000009019", "no answer (silence)", 50000, WithFault(Fault::Silence)},
    {"4938410000009027", "connection closed without an answer", 50000, WithFault(Fault::Close)},
    {"4938410000009035", "answer in two segments", 50000, WithFault(Fault::Split)},
    {"4938410000009043", "answer with a wrong LRC", 50000, WithFault(Fault::BadLrc)},
    {"4938410000009050", "answer after the run's delay", 50000, WithFault(Fault::Delay)},
    {"4938410000009068", "first half of the answer, then close", 50000, WithFault(Fault::Truncate)},
    {"4938410000008003", "approved, echoing another sequence number", 50000, WrongEcho()},
    {"4938410000008011", "bare text answer without a length header", 50000, PlainText()},
    {"4938410000008029", "length header 00A1 on \"SS\" answers", 50000, BadLength()},
};

const std::vector<TestAmount> kTestAmounts = {
    {"5100", "declined 51 INSUFFICIENT FUNDS", Decline("51", "INSUFFICIENT FUNDS")},
    {"5400", "declined 54 EXPIRED CARD", Decline("54", "EXPIRED CARD")},
    {"6100", "declined 61 EXCEEDS AMOUNT LIMIT", Decline("61", "EXCEEDS AMOUNT LIMIT")},
    {"101", "answer code 01, CALL YOUR BANK", Referral("0001 CALL YOUR BANK")},
    {"8800", "VFT sale and 66: approved SA with the VFTONL tag", VftSpecial()},
    {"9990", "host error answer TVXERR, two entries", HostError()},
    {"9991", "no answer (silence)", WithFault(Fault::Silence)},
    {"9992", "connection closed without an answer", WithFault(Fault::Close)},
    {"9993", "answer in two segments", WithFault(Fault::Split)},
    {"9994", "answer with a wrong LRC", WithFault(Fault::BadLrc)},
    {"9995", "answer after the run's delay", WithFault(Fault::Delay)},
};

const char* const kAmountMessages =
    "auth|sale|capture|return|point-usage|point-return|vft-sale|vft-66|vft-inquiry";

}  // namespace

const std::vector<const char*>& MessageNames() {
    static const std::vector<const char*> names = {
        "auth",        "sale",          "capture",      "return",       "reversal",
        "point-usage", "point-inquiry", "point-return", "point-void",   "point-reversal",
        "koi",         "vft-inquiry",   "vft-sale",     "vft-reversal", "vft-66"};
    return names;
}

const char* TestAmountMessages() {
    return kAmountMessages;
}

const std::vector<Fault>& FaultKinds() {
    static const std::vector<Fault> kinds = {Fault::Silence, Fault::Close, Fault::Split,
                                             Fault::BadLrc,  Fault::Delay, Fault::Truncate};
    return kinds;
}

const std::vector<TestCard>& TestCards() {
    return kTestCards;
}

const std::vector<TestAmount>& TestAmounts() {
    return kTestAmounts;
}

int64_t AmountValue(const std::string& text) {
    if (text.empty() || text.size() > 18) return -1;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

const char* FaultName(Fault fault) {
    switch (fault) {
        case Fault::None:
            return "none";
        case Fault::Silence:
            return "silence";
        case Fault::Close:
            return "close";
        case Fault::Split:
            return "split";
        case Fault::BadLrc:
            return "bad-lrc";
        case Fault::Delay:
            return "delay";
        case Fault::Truncate:
            return "truncate";
    }
    return "none";
}

bool ParseFault(const std::string& text, Fault& fault) {
    for (Fault f : {Fault::None, Fault::Silence, Fault::Close, Fault::Split, Fault::BadLrc,
                    Fault::Delay, Fault::Truncate}) {
        if (text == FaultName(f)) {
            fault = f;
            return true;
        }
    }
    return false;
}

Scenario::ReadyRule Scenario::Ready(OutcomeRule rule) {
    using Fact = Condition::Fact;
    static const std::pair<const char*, Fact> kFacts[] = {
        {"message", Fact::Message}, {"card", Fact::Card},   {"mid", Fact::Mid},
        {"tid", Fact::Tid},         {"reqno", Fact::Reqno}, {"mode", Fact::Mode},
        {"vftcode", Fact::Vftcode}, {"check", Fact::Check}, {"amount", Fact::Amount}};
    ReadyRule ready;
    for (const auto& [name, wanted] : rule.match) {
        Condition condition;
        for (const auto& [factName, fact] : kFacts)
            if (name == factName) condition.fact = fact;
        if (condition.fact == Fact::Amount) {
            condition.amount = AmountValue(wanted);
        } else {
            // A list of alternatives is written "a|b|c".
            std::size_t start = 0;
            while (start <= wanted.size()) {
                const auto bar = wanted.find('|', start);
                const auto end = bar == std::string::npos ? wanted.size() : bar;
                condition.alternatives.push_back(wanted.substr(start, end - start));
                start = end + 1;
            }
        }
        ready.conditions.push_back(std::move(condition));
    }
    ready.rule = std::move(rule);
    return ready;
}

bool Scenario::Matches(const ReadyRule& ready, const RequestFacts& facts, int64_t amount) {
    using Fact = Condition::Fact;
    for (const Condition& condition : ready.conditions) {
        const std::string* actual = nullptr;  // read in place: no copy of the card number
        switch (condition.fact) {
            case Fact::Message:
                actual = &facts.message;
                break;
            case Fact::Card:
                actual = &facts.card;
                break;
            case Fact::Mid:
                actual = &facts.mid;
                break;
            case Fact::Tid:
                actual = &facts.tid;
                break;
            case Fact::Reqno:
                actual = &facts.reqno;
                break;
            case Fact::Mode:
                actual = &facts.mode;
                break;
            case Fact::Vftcode:
                actual = &facts.vftcode;
                break;
            case Fact::Check:
                actual = &facts.check;
                break;
            case Fact::Amount:
                if (facts.amount.empty() || amount != condition.amount) return false;
                continue;
            case Fact::Unknown:
                return false;
        }
        const auto& alternatives = condition.alternatives;
        if (std::find(alternatives.begin(), alternatives.end(), *actual) == alternatives.end())
            return false;
    }
    return true;
}

Scenario::Scenario() {
    for (const TestCard& card : kTestCards) {
        // A plain approval card leaves the test amounts in force.
        const Outcome& o = card.outcome;
        if (o.answer == Answer::Normal && o.fault == Fault::None && o.messages.empty() &&
            !o.wrongEcho && o.lengthText.empty())
            continue;
        OutcomeRule rule;
        rule.match["card"] = card.number;
        rule.outcome = card.outcome;
        rule.outcome.rule = std::string("test card ending ") + (card.number + 12);
        builtIn_.push_back(Ready(std::move(rule)));
    }
    for (const TestAmount& amount : kTestAmounts) {
        OutcomeRule rule;
        rule.match["amount"] = amount.amount;
        rule.match["message"] = kAmountMessages;
        rule.outcome = amount.outcome;
        rule.outcome.rule = std::string("test amount ") + amount.amount;
        builtIn_.push_back(Ready(std::move(rule)));
    }
}

namespace {

std::string OutcomeText(const Outcome& o) {
    std::string text;
    switch (o.answer) {
        case Answer::Normal:
            break;
        case Answer::Decline:
            text = "decline " + o.code;
            break;
        case Answer::Referral:
            text = "referral";
            break;
        case Answer::HostError:
            text = "host-error";
            break;
        case Answer::Text:
            text = "text answer";
            break;
    }
    auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    if (o.fault != Fault::None) add(std::string("fault ") + FaultName(o.fault));
    if (o.wrongEcho) add("wrong echo");
    if (o.delayMs >= 0) add("delay_ms " + std::to_string(o.delayMs));
    if (!o.lengthText.empty()) add("length " + o.lengthText);
    if (o.vftTag) add("VFT tag");
    return text.empty() ? "approve" : text;
}

}  // namespace

std::vector<Scenario::RuleView> Scenario::Views(const std::vector<ReadyRule>& rules) {
    std::vector<RuleView> views;
    for (const ReadyRule& ready : rules) {
        RuleView view;
        view.id = ready.id;
        view.name = ready.rule.outcome.rule;
        for (const auto& [name, value] : ready.rule.match) {
            // A card condition names a card number: shown masked, each alternative.
            std::string shown;
            if (name == "card") {
                std::size_t start = 0;
                while (start <= value.size()) {
                    const auto bar = value.find('|', start);
                    const auto end = bar == std::string::npos ? value.size() : bar;
                    shown += (start ? "|" : "") + MaskCardNumber(value.substr(start, end - start));
                    start = end + 1;
                }
            } else {
                shown = value;
            }
            view.match += (view.match.empty() ? "" : " ") + name + "=" + shown;
        }
        view.outcome = OutcomeText(ready.rule.outcome);
        view.remaining = ready.rule.times;
        views.push_back(std::move(view));
    }
    return views;
}

int Scenario::AddRuntimeRule(OutcomeRule rule) {
    ReadyRule ready = Ready(std::move(rule));
    std::lock_guard<std::mutex> lock(mutex_);
    ready.id = nextRuntimeId_++;
    runtime_.push_back(std::move(ready));
    return runtime_.back().id;
}

bool Scenario::RemoveRuntimeRule(int id) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = std::find_if(runtime_.begin(), runtime_.end(),
                                    [id](const ReadyRule& ready) { return ready.id == id; });
    if (found == runtime_.end()) return false;
    runtime_.erase(found);
    return true;
}

void Scenario::ClearRuntimeRules() {
    std::lock_guard<std::mutex> lock(mutex_);
    runtime_.clear();
}

std::vector<Scenario::RuleView> Scenario::RuntimeRules() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return Views(runtime_);
}

bool Scenario::ReplaceRules(const json& document, std::string& error) {
    Scenario fresh;
    if (!fresh.AddRules(document, error)) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    rules_ = std::move(fresh.rules_);
    return true;
}

void Scenario::ClearRules() {
    std::lock_guard<std::mutex> lock(mutex_);
    rules_.clear();
}

std::vector<Scenario::RuleView> Scenario::Rules() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return Views(rules_);
}

namespace {

const char* const kRuleKeys[] = {"match",   "answer",       "code",       "text",
                                 "leading", "errors",       "messages",   "ext_reply",
                                 "fault",   "delay_ms",     "wrong_echo", "length_text",
                                 "vft_tag", "vft_approval", "times",      "name"};
const char* const kMatchKeys[] = {"message", "card",    "mid",   "tid",   "reqno",
                                  "mode",    "vftcode", "check", "amount"};

// What the answers can carry: a text that does not fit its field or the
// frame is refused when the rule is set, not when a terminal meets it.
constexpr std::size_t kDeclineText = 53;   // "00CC " and the reason in 58 characters
constexpr std::size_t kReferralText = 50;  // the text of answer code "01"
constexpr std::size_t kBareText = 1053;    // STX, the text, ETX and LRC in one frame
constexpr std::size_t kErrorText = 120;    // a host error entry's text
constexpr std::size_t kHostErrorEntries = 4;
constexpr std::size_t kMessageText = 120;  // a campaign block
constexpr std::size_t kExtReply = 10;
constexpr std::size_t kLeading = 8;
constexpr std::size_t kRuleName = 100;
constexpr int64_t kMaxTimes = 1000000;
constexpr int64_t kMaxDelayMs = 600000;

template <std::size_t N>
bool Known(const char* const (&names)[N], const std::string& name) {
    for (const char* known : names)
        if (name == known) return true;
    return false;
}

// Each alternative of a "check" condition names one of the host's checks.
bool KnownChecks(const std::string& alternatives, std::string& error) {
    std::string names;
    for (const HostCheck& check : HostCheckTable())
        names += (names.empty() ? "" : ", ") + std::string(check.name);
    std::size_t start = 0;
    while (start <= alternatives.size()) {
        const auto bar = alternatives.find('|', start);
        const auto end = bar == std::string::npos ? alternatives.size() : bar;
        const std::string name = alternatives.substr(start, end - start);
        const auto& table = HostCheckTable();
        if (std::none_of(table.begin(), table.end(),
                         [&name](const HostCheck& check) { return name == check.name; })) {
            error = "unknown check \"" + EscapedText(name) +
                    "\" in a rule's match (the checks: " + names + ")";
            return false;
        }
        start = end + 1;
    }
    return true;
}

// A text of at most `longest` characters under `key`, or false with a reason.
bool TextOf(const json& object, const char* key, std::size_t longest, std::string& text,
            std::string& error) {
    const json& value = object.at(key);
    if (!value.is_string() || value.get<std::string>().size() > longest) {
        error = std::string("\"") + key + "\" is a text of at most " + std::to_string(longest) +
                " characters";
        return false;
    }
    text = value.get<std::string>();
    return true;
}

// A whole number from `least` to `most` under `key`, or false with a reason.
bool WholeOf(const json& object, const char* key, int64_t least, int64_t most, int64_t& number,
             std::string& error) {
    const json& value = object.at(key);
    const bool whole = value.is_number_integer() ||
                       (value.is_number_float() &&
                        value.get<double>() == static_cast<double>(value.get<int64_t>()));
    if (!whole || value.get<double>() < static_cast<double>(least) ||
        value.get<double>() > static_cast<double>(most)) {
        error = std::string("\"") + key + "\" is a whole number from " + std::to_string(least) +
                " to " + std::to_string(most);
        return false;
    }
    number = value.get<int64_t>();
    return true;
}

bool Flag(const json& object, const char* key, bool& flag, std::string& error) {
    if (!object.at(key).is_boolean()) {
        error = std::string("\"") + key + "\" is true or false";
        return false;
    }
    flag = object.at(key).get<bool>();
    return true;
}

}  // namespace

bool ParseRule(const json& object, OutcomeRule& rule, std::string& error) {
    if (!object.is_object()) {
        error = "a rule must be an object";
        return false;
    }
    for (const auto& item : object.items())
        if (!Known(kRuleKeys, item.key())) {
            error = "unknown key \"" + EscapedText(item.key()) + "\" in a rule";
            return false;
        }
    try {
        if (object.contains("match")) {
            if (!object.at("match").is_object()) {
                error = "\"match\" is an object of facts";
                return false;
            }
            for (const auto& [name, value] : object.at("match").items()) {
                if (!Known(kMatchKeys, name)) {
                    error = "unknown key \"" + EscapedText(name) + "\" in a rule's match";
                    return false;
                }
                if (value.is_array()) {
                    std::string joined;
                    for (const auto& alternative : value)
                        joined += (joined.empty() ? "" : "|") + alternative.get<std::string>();
                    rule.match[name] = joined;
                } else {
                    rule.match[name] = value.get<std::string>();
                }
            }
        }
        Outcome& o = rule.outcome;
        o.decidesCheck = rule.match.count("check") > 0;
        if (o.decidesCheck && !KnownChecks(rule.match.at("check"), error)) return false;
        const std::string answer = object.value("answer", "approve");
        if (answer == "approve")
            o.answer = Answer::Normal;
        else if (answer == "decline")
            o.answer = Answer::Decline;
        else if (answer == "referral")
            o.answer = Answer::Referral;
        else if (answer == "host-error")
            o.answer = Answer::HostError;
        else if (answer == "text")
            o.answer = Answer::Text;
        else {
            error = "unknown answer \"" + answer + "\"";
            return false;
        }
        o.code = o.answer == Answer::Decline ? "05" : "";
        if (object.contains("code")) {
            if (!TextOf(object, "code", 2, o.code, error)) return false;
            if (o.code.size() != 2 || o.code.find_first_not_of("0123456789") != std::string::npos) {
                error = "\"code\" is a two-digit answer code";
                return false;
            }
        }
        o.text = o.answer == Answer::Decline ? "DO NOT HONOUR" : "";
        if (object.contains("text")) {
            const std::size_t longest = o.answer == Answer::Text       ? kBareText
                                        : o.answer == Answer::Referral ? kReferralText
                                                                       : kDeclineText;
            if (!TextOf(object, "text", longest, o.text, error)) return false;
        }
        if (object.contains("leading")) {
            if (!TextOf(object, "leading", kLeading, o.leading, error)) return false;
            if (o.leading != "tid" && o.leading.size() != kLeading) {
                error = "\"leading\" is eight characters, or \"tid\"";
                return false;
            }
        }
        if (object.contains("errors")) {
            const json& entries = object.at("errors");
            if (!entries.is_array() || entries.size() > kHostErrorEntries) {
                error = "\"errors\" is a list of at most four host error entries";
                return false;
            }
            for (const auto& entry : entries) {
                HostErrorEntry made;
                if (!entry.is_object()) {
                    error = "a host error entry is {\"code\", \"text\"}";
                    return false;
                }
                for (const auto& item : entry.items())
                    if (item.key() != "code" && item.key() != "text") {
                        error =
                            "unknown key \"" + EscapedText(item.key()) + "\" in a host error entry";
                        return false;
                    }
                if ((entry.contains("code") && !TextOf(entry, "code", 4, made.code, error)) ||
                    (entry.contains("text") &&
                     !TextOf(entry, "text", kErrorText, made.text, error)))
                    return false;
                o.errors.push_back(std::move(made));
            }
        } else if (o.answer == Answer::HostError) {
            o.errors = {{"0099", "SYSTEM ERROR - TRY AGAIN LATER"}};
        }
        if (object.contains("messages")) {
            const json& messages = object.at("messages");
            if (!messages.is_array() || messages.size() > 4) {
                error = "at most four campaign messages";
                return false;
            }
            for (const auto& message : messages) {
                if (message.is_null()) {
                    o.messages.push_back(std::nullopt);
                } else if (message.is_string() &&
                           message.get<std::string>().size() <= kMessageText) {
                    o.messages.push_back(message.get<std::string>());
                } else {
                    error = "a campaign message is a text of at most 120 characters, or null";
                    return false;
                }
            }
        }
        if (object.contains("ext_reply")) {
            std::string reply;
            if (!TextOf(object, "ext_reply", kExtReply, reply, error)) return false;
            o.extReply = reply;
        }
        if (object.contains("fault") &&
            !ParseFault(object.at("fault").get<std::string>(), o.fault)) {
            error = "unknown fault \"" + object.at("fault").get<std::string>() + "\"";
            return false;
        }
        int64_t number = 0;
        if (object.contains("delay_ms")) {
            if (!WholeOf(object, "delay_ms", 0, kMaxDelayMs, number, error)) return false;
            o.delayMs = static_cast<int>(number);
        }
        if (object.contains("wrong_echo") && !Flag(object, "wrong_echo", o.wrongEcho, error))
            return false;
        o.lengthText = object.value("length_text", "");
        if (!o.lengthText.empty() && o.lengthText.size() != 4) {
            error = "length_text has four characters";
            return false;
        }
        if (o.answer == Answer::Text && o.text.empty()) o.text = "HOST IS CLOSED FOR THE DAY";
        if (object.contains("vft_tag") && !Flag(object, "vft_tag", o.vftTag, error)) return false;
        o.vftApproval = object.value("vft_approval", "");
        if (!o.vftApproval.empty() && o.vftApproval != "00" && o.vftApproval != "SA") {
            error = "\"vft_approval\" is \"00\" or \"SA\"";
            return false;
        }
        rule.times = -1;
        if (object.contains("times")) {
            if (!WholeOf(object, "times", 1, kMaxTimes, number, error)) return false;
            rule.times = static_cast<int>(number);
        }
        o.rule = "scenario rule";
        if (object.contains("name") && !TextOf(object, "name", kRuleName, o.rule, error))
            return false;
    } catch (const json::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}

bool Scenario::AddRules(const json& document, std::string& error) {
    if (!document.is_object() || !document.contains("rules") || !document.at("rules").is_array()) {
        error = "a scenario is an object with a \"rules\" array";
        return false;
    }
    for (const auto& item : document.items())
        if (item.key() != "rules") {
            error = "unknown key \"" + EscapedText(item.key()) + "\" at the top of a scenario";
            return false;
        }
    for (const auto& object : document.at("rules")) {
        OutcomeRule rule;
        if (!ParseRule(object, rule, error)) return false;
        AddRule(rule);
    }
    return true;
}

namespace {

// The line of the next `"name"` written as a key at or after `from`, which
// moves past it; 0 when the text does not hold it so.
int LineOfKey(const std::string& text, const std::string& name, std::size_t& from) {
    const std::string quoted = "\"" + name + "\"";
    for (std::size_t at = text.find(quoted, from); at != std::string::npos;
         at = text.find(quoted, at + 1)) {
        std::size_t after = text.find_first_not_of(" \t\r\n", at + quoted.size());
        if (after == std::string::npos || text[after] != ':') continue;
        from = after;
        return 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
    }
    return 0;
}

}  // namespace

std::vector<std::string> UnknownScenarioKeys(const std::string& text) {
    std::vector<std::string> warnings;
    json document = json::parse(text, nullptr, false);
    if (!document.is_object()) return warnings;
    // Keys are visited in name order, not the file's: each name is searched
    // from where its previous occurrence was found.
    std::map<std::string, std::size_t> from;
    auto warn = [&](const std::string& name, const char* where) {
        const int line = LineOfKey(text, name, from[name]);
        warnings.push_back((line > 0 ? "line " + std::to_string(line) + ": " : std::string()) +
                           "unknown key \"" + EscapedText(name) + "\" " + where);
    };
    for (const auto& [name, value] : document.items()) {
        if (name != "rules") warn(name, "at the top");
    }
    if (!document.contains("rules") || !document.at("rules").is_array()) return warnings;
    for (const auto& rule : document.at("rules")) {
        if (!rule.is_object()) continue;
        for (const auto& [name, value] : rule.items()) {
            if (!Known(kRuleKeys, name)) warn(name, "in a rule");
            if (name != "match" || !value.is_object()) continue;
            for (const auto& [fact, wanted] : value.items())
                if (!Known(kMatchKeys, fact)) warn(fact, "in a rule's match");
        }
    }
    return warnings;
}

bool Scenario::LoadFile(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    json document = json::parse(text, nullptr, false);
    if (document.is_discarded()) {
        error = path + " is not JSON";
        return false;
    }
    // A key that no rule reads (a typo such as "mesage") is refused with its
    // line, before any rule is taken.
    const std::vector<std::string> unknown = UnknownScenarioKeys(text);
    if (!unknown.empty()) {
        error = "scenario " + path + " " + unknown.front();
        return false;
    }
    if (!AddRules(document, error)) {
        error = "scenario " + path + ": " + error;
        return false;
    }
    return true;
}

void Scenario::AddRule(OutcomeRule rule) {
    ReadyRule ready = Ready(std::move(rule));
    std::lock_guard<std::mutex> lock(mutex_);
    rules_.push_back(std::move(ready));
}

Outcome Scenario::Select(const RequestFacts& facts) {
    const int64_t amount = AmountValue(facts.amount);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto ready = runtime_.begin(); ready != runtime_.end(); ++ready) {
            OutcomeRule& rule = ready->rule;
            if (!Matches(*ready, facts, amount)) continue;
            Outcome chosen = rule.outcome;
            if (rule.times > 0 && --rule.times == 0) runtime_.erase(ready);
            return chosen;
        }
        for (ReadyRule& ready : rules_) {
            OutcomeRule& rule = ready.rule;
            if (rule.times == 0 || !Matches(ready, facts, amount)) continue;
            if (rule.times > 0) --rule.times;
            return rule.outcome;
        }
    }
    // Made in the constructor and never changed: read without the lock.
    for (const ReadyRule& ready : builtIn_)
        if (Matches(ready, facts, amount)) return ready.rule.outcome;
    return Outcome{};
}

}  // namespace poshost
