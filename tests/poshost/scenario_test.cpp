// The outcome rules: documented test cards and amounts, scenario rules that
// come first and fire a limited number of times.

#include "tools/poshost/rules/scenario.h"

#include <gtest/gtest.h>

namespace {

using poshost::Fault;
using poshost::Outcome;
using poshost::RequestFacts;
using Answer = poshost::Outcome::Answer;

// Builds the request that the tests hand to Select. Only message, card and amount vary. An empty
// string stands for a field the message does not carry, such as the card of a capture or the
// amount of a koi, and amounts are zero-padded to twelve digits.
RequestFacts Facts(const char* message, const char* card, const char* amount) {
    RequestFacts f;
    f.message = message;
    f.card = card;
    f.amount = amount;
    f.mid = "0123456789";
    // The reversal rule in the second test matches on this exact tid, so changing it here makes
    // that rule stop applying.
    f.tid = "12345678";
    f.reqno = "042";
    f.mode = "plain";
    return f;
}

// Runs Select with no rules loaded, so each outcome follows from the card, amount and message
// alone.
TEST(PoshostScenario, TestCardsAndAmountsChooseTheirOutcomes) {
    struct Case {
        const char* name;
        RequestFacts facts;
        Answer answer;
        const char* code;
        Fault fault;
    };
    // Answer and fault are separate results: the split card and the silence amount keep a Normal
    // answer and change only the fault. Amount 000000005400 gives decline code 54, yet
    // 000000001500 on the plain card stays Normal, so 1500 serves as the neutral amount in the
    // card rows. The reversal row carries 5100 and must still come out Normal.
    const Case cases[] = {
        {"plain card", Facts("sale", "4938410000000018", "000000001500"), Answer::Normal, "",
         Fault::None},
        {"decline card", Facts("sale", "4938410000000513", "000000001500"), Answer::Decline, "51",
         Fault::None},
        {"referral card", Facts("auth", "4938410000001016", "000000001500"), Answer::Referral, "",
         Fault::None},
        {"host error card", Facts("koi", "4938410000002006", ""), Answer::HostError, "",
         Fault::None},
        {"split card", Facts("point-inquiry", "4938410000009035", "000000000000"), Answer::Normal,
         "", Fault::Split},
        {"decline amount on a plain card", Facts("sale", "4938410000000018", "000000005400"),
         Answer::Decline, "54", Fault::None},
        {"silence amount on a capture", Facts("capture", "", "000000009991"), Answer::Normal, "",
         Fault::Silence},
        {"amounts do not apply to a reversal", Facts("reversal", "", "000000005100"),
         Answer::Normal, "", Fault::None},
    };
    // One scenario can serve all rows because it holds no rules, so there is no count that an
    // earlier row could use up.
    poshost::Scenario scenario;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = scenario.Select(c.facts);
        EXPECT_EQ(o.answer, c.answer);
        EXPECT_EQ(o.code, c.code);
        EXPECT_EQ(o.fault, c.fault);
    }
}

// Order matters here: the scenario keeps its counts between calls, so each Select depends on the
// ones before it.
TEST(PoshostScenario, ScenarioRulesComeFirstAndCountTheirTimes) {
    poshost::Scenario scenario;
    std::string error;
    // An assertion rather than an expectation, since without the rules the outcomes below would
    // mean nothing. The parser's error text is printed on failure.
    ASSERT_TRUE(scenario.AddRules(nlohmann::json::parse(R"({"rules": [
        {"match": {"message": ["sale", "auth"], "card": "4938410000000513"}, "times": 2,
         "answer": "approve", "fault": "bad-lrc"},
        {"match": {"message": "reversal", "tid": "12345678"}, "answer": "decline",
         "code": "12", "text": "NO SUCH SALE", "leading": "tid"},
        {"match": {"amount": "1500"}, "answer": "host-error",
         "errors": [{"code": "0012", "text": "FIRST"}, {"code": "0013", "text": "SECOND"}]}
    ]})"),
                                  error))
        << error;

    // Amount 100 keeps this request away from the third rule, which wants 1500, so after two uses
    // only the card can decide.
    const RequestFacts declineCard = Facts("sale", "4938410000000513", "000000000100");
    EXPECT_EQ(scenario.Select(declineCard).fault, Fault::BadLrc);
    // An auth uses up the second of the two times: the count belongs to the rule, not to each
    // message it lists.
    EXPECT_EQ(scenario.Select(Facts("auth", "4938410000000513", "000000000100")).fault,
              Fault::BadLrc);
    // Spent: the test card's own decline again.
    EXPECT_EQ(scenario.Select(declineCard).answer, Answer::Decline);

    // Matches on message and tid together; card and amount are empty and the rule does not ask for
    // them.
    const Outcome reversal = scenario.Select(Facts("reversal", "", ""));
    EXPECT_EQ(reversal.code, "12");
    EXPECT_EQ(reversal.text, "NO SUCH SALE");
    EXPECT_EQ(reversal.leading, "tid");

    // The rule says "1500" and the request says 000000001500, so the match has to disregard the
    // zero padding.
    const Outcome error2 = scenario.Select(Facts("capture", "", "000000001500"));
    ASSERT_EQ(error2.answer, Answer::HostError);
    // Must stop the test on a wrong size, because the next line indexes the second entry.
    ASSERT_EQ(error2.errors.size(), 2u);
    EXPECT_EQ(error2.errors[1].code, "0013");
}

TEST(PoshostScenario, RefusesRulesItCannotRead) {
    // Every string is well-formed JSON, so parse does not throw and the refusal has to come from
    // AddRules itself.
    const char* const documents[] = {
        R"({"rule": []})",
        R"({"rules": [{"answer": "maybe"}]})",
        R"({"rules": [{"fault": "lightning"}]})",
        R"({"rules": [{"messages": ["1", "2", "3", "4", "5"]}]})",
        R"({"rules": [{"match": {"card": 4938}}]})",
        // Keys that no rule reads: a whole scenario posted as one rule would
        // otherwise approve everything.
        R"({"rules": [{"rules": [{"answer": "decline"}]}]})",
        R"({"rules": [{"match": {"mesage": "sale"}, "answer": "decline"}]})",
        R"({"rules": [], "comment": "x"})",
        R"({"rules": [{"answer": "host-error", "errors": [{"code": "0012", "txt": "X"}]}]})",
        // Numbers that are not whole or out of range.
        R"({"rules": [{"times": 1e300}]})",
        R"({"rules": [{"times": -5}]})",
        R"({"rules": [{"times": 0}]})",
        R"({"rules": [{"times": 1.5}]})",
        R"({"rules": [{"fault": "delay", "delay_ms": 1e300}]})",
        R"({"rules": [{"fault": "delay", "delay_ms": -1}]})",
        R"({"rules": [{"fault": "delay", "delay_ms": "500"}]})",
        // More host error entries than the answer has.
        R"({"rules": [{"answer": "host-error", "errors": [{}, {}, {}, {}, {}, {}]}]})",
        // Texts that cannot fit their field or the frame.
        R"({"rules": [{"answer": "decline", "code": "5"}]})",
        R"({"rules": [{"answer": "decline", "code": "5X"}]})",
        R"({"rules": [{"answer": "referral", "text": "123456789012345678901234567890123456789012345678901"}]})",
        R"({"rules": [{"leading": "SEVEN77"}]})",
        R"({"rules": [{"ext_reply": "ELEVEN CHAR"}]})",
        R"({"rules": [{"vft_approval": "XX"}]})",
        R"({"rules": [{"wrong_echo": "yes"}]})",
    };
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        // A fresh scenario and error string per document, so a message left by one refusal cannot
        // satisfy the check for the next.
        poshost::Scenario scenario;
        std::string error;
        EXPECT_FALSE(scenario.AddRules(nlohmann::json::parse(document), error));
        EXPECT_FALSE(error.empty());
    }
    // A text of 5000 characters is refused for every answer that carries one.
    for (const char* answer : {"decline", "referral", "text"}) {
        SCOPED_TRACE(answer);
        poshost::OutcomeRule rule;
        std::string error;
        EXPECT_FALSE(poshost::ParseRule({{"answer", answer}, {"text", std::string(5000, 'A')}},
                                        rule, error));
        // Checks the reason as well as the refusal: the message must speak of a length limit, so a
        // rejection on other grounds, such as the missing decline code, does not pass.
        EXPECT_NE(error.find("at most"), std::string::npos) << error;
    }
    // What fits is taken: four entries, the longest texts, the widest numbers.
    poshost::OutcomeRule rule;
    std::string error;
    // The third entry is empty and others lack a code or a text, so both are optional within an
    // error entry.
    EXPECT_TRUE(poshost::ParseRule(
        {{"answer", "host-error"},
         {"errors", nlohmann::json::array({{{"code", "0012"}, {"text", std::string(120, 'E')}},
                                           {{"code", "0013"}},
                                           nlohmann::json::object(),
                                           {{"text", "CALL"}}})},
         {"times", 1000000},
         {"delay_ms", 600000},
         {"fault", "delay"}},
        rule, error))
        << error;
    // The count is stored on the rule itself, while the delay goes into the outcome that the rule
    // hands out.
    EXPECT_EQ(rule.times, 1000000);
    EXPECT_EQ(rule.outcome.delayMs, 600000);
    // A decline takes 53 characters, although a referral text of 51 is refused above: the limit
    // depends on the answer.
    EXPECT_TRUE(poshost::ParseRule(
        {{"answer", "decline"}, {"code", "51"}, {"text", std::string(53, 'D')}}, rule, error))
        << error;
}

}  // namespace
