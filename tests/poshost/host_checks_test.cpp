// The host's own checks before it books: the card number, the expiry's month
// and date against the host's month (the clock injected), a test card's CVV2,
// an amount of nothing and each message's limit; then, through the simulator
// with requests that the library lays out, the refusal as the library reads
// it and a scenario rule that names a check deciding in its place.

#include "tools/poshost/rules/host_checks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <string>

#include "poscomm/card/card_transaction.h"
#include "poscomm/inquiry/vft_sale_request.h"
#include "support/request_frame.h"
#include "support/sale_inputs.h"
#include "tools/poshost/books/host_state.h"
#include "tools/poshost/rules/campaign_table.h"
#include "tools/poshost/rules/plan_table.h"
#include "tools/poshost/rules/scenario.h"
#include "tools/poshost/server/host_simulator.h"

namespace {

// 15 January 2027, 12:00 UTC: the host's month is 2701.
std::time_t January2027() {
    return 1800014400;
}

struct CheckCase {
    const char* name;
    const char* message;
    std::string card, expdate, cvc, amount;
    const char* failed;  // the check's name; nullptr: passes
};

TEST(PoshostHostChecks, TheFirstCheckThatFailsGivesTheRefusal) {
    const std::string approved = "4938410000000018", other = "5555666677778884";
    const CheckCase cases[] = {
        {"valid future expiry", "sale", approved, "3012", "123", "000000001500", nullptr},
        {"the host's own month is still valid", "sale", approved, "2701", "123", "1500", nullptr},
        {"month first, as the card shows it", "sale", approved, "1230", "123", "1500",
         "expiry-month"},
        {"month 00", "auth", approved, "2700", "123", "1500", "expiry-month"},
        {"not digits", "sale", approved, "30 1", "123", "1500", "expiry-month"},
        {"the month before the host's", "sale", approved, "2612", "123", "1500", "expired"},
        {"expired on a point inquiry", "point-inquiry", approved, "2001", "", "", "expired"},
        {"a test card with a wrong CVV2", "sale", approved, "3012", "987", "1500", "cvv2"},
        {"a test card without a CVV2", "auth", approved, "3012", "XXX", "1500", nullptr},
        {"any CVV2 on a card that is not a test card", "sale", other, "3012", "987", "1500",
         nullptr},
        {"check digit first", "sale", "4938410000000019", "1230", "987", "0", "card-number"},
        {"an amount of nothing", "sale", approved, "3012", "123", "000000000000", "no-amount"},
        {"at the sale's limit", "sale", approved, "3012", "123", "100000000", nullptr},
        {"above the sale's limit", "sale", approved, "3012", "123", "100000001", "amount-limit"},
        {"above the point usage's limit", "point-usage", approved, "3012", "", "1000001",
         "amount-limit"},
        {"above the VFT sale's limit", "vft-sale", approved, "3012", "123", "50000001",
         "amount-limit"},
        {"a capture is bounded by its authorisation only", "capture", "", "", "", "999999999999",
         nullptr},
    };
    const poshost::HostChecks checks(January2027);
    for (const CheckCase& c : cases) {
        poshost::CheckedRequest r;
        r.message = c.message;
        if (!c.card.empty()) r.card = &c.card;
        if (!c.expdate.empty()) r.expdate = &c.expdate;
        if (!c.cvc.empty()) r.cvc = &c.cvc;
        if (!c.amount.empty()) r.amount = &c.amount;
        const poshost::HostCheck* failed = checks.FirstFailed(r);
        EXPECT_STREQ(failed ? failed->name : "passes", c.failed ? c.failed : "passes") << c.name;
    }
}

// The simulator with the clock of January 2027 and a scenario of its own.
class PoshostHostCheckAnswers : public ::testing::Test {
  protected:
    PoshostHostCheckAnswers() : state_(50000), simulator_(state_, scenario_, campaigns_, plans_) {
        simulator_.SetClock(January2027);
    }

    // A sale of the approved test card, laid out by the library, answered
    // by the simulator and read by the library; the response code (an
    // approval leaves it empty).
    std::string Sale(const char* expdate, const char* cvc) {
        for (char* buffer : {approved, text, code, auth, key}) buffer[0] = '\0';
        poscomm::CardTransactionInputs in = poscomm_test::SaleInputs("1111", "7000", "1234567890");
        in.expdate = expdate;
        in.cvc = cvc;
        poscomm::CCardTransaction record(poscomm::kKindCardTransaction);
        EXPECT_EQ(record.Validate(in).code, 0);
        unsigned char request[poscomm::kCardRequestBufferSize] = {};
        const int length = record.BuildRequest(in, request, sizeof request);
        EXPECT_GT(length, 0);
        const std::string answer = simulator_
                                       .Handle(std::string(reinterpret_cast<char*>(request),
                                                           static_cast<std::size_t>(length)),
                                               "plain")
                                       .answer;
        unsigned char frame[1056] = {};
        std::memcpy(frame, answer.data(), std::min(answer.size(), sizeof frame));
        poscomm::CardTransactionOutputs out;
        out.ApprovedCode = approved;
        out.ResponseText = text;
        out.ResponseCode = code;
        out.Authcode = auth;
        out.Hostlogkey = key;
        out.InstNumber = instNumber;
        out.InstAmount = instAmount;
        out.Point = point;
        out.PointTL = pointTL;
        out.TPPoint = tpPoint;
        out.TPPointTL = tpPointTL;
        EXPECT_EQ(record.ParseAnswer(frame, sizeof frame, in, out), 100);
        return code;
    }

    void Rule(const char* rule) {
        std::string error;
        ASSERT_TRUE(scenario_.AddRules(nlohmann::json::parse(rule), error)) << error;
    }

    char approved[2] = {}, text[101] = {}, code[5] = {}, auth[7] = {}, key[19] = {};
    char instNumber[3] = {}, instAmount[13] = {}, point[10] = {}, pointTL[13] = {};
    char tpPoint[10] = {}, tpPointTL[13] = {};

    poshost::HostState state_;
    poshost::Scenario scenario_;
    poshost::CampaignTable campaigns_;
    poshost::PlanTable plans_;
    poshost::HostSimulator simulator_;
};

TEST_F(PoshostHostCheckAnswers, DeclinesWithTheCodeAndTextOfTheRefusalTable) {
    const struct {
        const char *expdate, *cvc, *code, *reason;
    } cases[] = {
        {"1230", "123", "0030", "0030 INVALID EXPIRY DATE"},
        {"2612", "123", "0054", "0054 EXPIRED CARD"},
        {"3012", "987", "0082", "0082 INVALID CVV2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sale(c.expdate, c.cvc), c.code) << c.expdate;
        EXPECT_STREQ(approved, "0") << c.expdate;
        EXPECT_NE(std::strstr(text, c.reason), nullptr) << text;
    }
    EXPECT_EQ(Sale("2701", "123"), "");
    EXPECT_STREQ(approved, "1");
}

TEST_F(PoshostHostCheckAnswers, ARuleThatNamesTheCheckDecidesInItsPlace) {
    Rule(R"({"rules": [{"match": {"check": "expired"}, "answer": "approve"},
                       {"match": {"check": "cvv2"}, "answer": "decline", "code": "05",
                        "text": "DO NOT HONOUR"},
                       {"match": {"message": "sale"}, "fault": "delay"}]})");
    EXPECT_EQ(Sale("2612", "123"), "");
    EXPECT_STREQ(approved, "1");
    EXPECT_EQ(std::strlen(auth), 6u);
    EXPECT_EQ(Sale("3012", "987"), "0005");
    // A rule that names no check leaves the host's checks in force.
    EXPECT_EQ(Sale("1230", "123"), "0030");
    // A check the host does not have is refused with the rule, not ignored.
    std::string error;
    EXPECT_FALSE(scenario_.AddRules(
        nlohmann::json::parse(R"({"rules": [{"match": {"check": "expird"}}]})"), error));
    EXPECT_NE(error.find("unknown check \"expird\""), std::string::npos) << error;
    EXPECT_NE(error.find("card-number, expiry-month, expired, cvv2"), std::string::npos) << error;
}

TEST_F(PoshostHostCheckAnswers, AVftSaleIsCheckedAsACardSaleIs) {
    poscomm::CVFTSaleRequest sale("0123456789", "12345678", "0042", "54", "4938410000000018",
                                  "1230", "123", "", "6", "VF06", "120000", "TL",
                                  "ORDER00000000000000000V1", "", "", "");
    const std::string answer = simulator_.Handle(test::RequestFrame(sale), "plain").answer;
    EXPECT_NE(answer.find("0030 INVALID EXPIRY DATE"), std::string::npos) << answer;
}

}  // namespace
