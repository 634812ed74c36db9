// The unknown outcome: a sale whose answer is lost after the host booked it
// ends with 121 (no answer in time) or 115 (the host closed), and the till
// cannot tell whether the sale stands. It reverses the sale by the order id
// it chose for it: the reversal is approved, and a second one is refused, as
// the host refuses to reverse a transaction twice. A sale that never reached
// the host has nothing to reverse: its reversal is refused at once.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "e2e/card_call.h"
#include "e2e/poshost_process.h"
#include "poscomm/api/card_transaction_driver.h"
#include "poscomm/api/poscomm.h"
#include "support/sale_inputs.h"
#include "support/stand_in_host.h"

namespace {

using namespace poscomm_test;

class UnknownOutcome : public testing::Test {
  public:
    static void SetUpTestSuite() {
        host = std::make_unique<PoshostProcess>(std::vector<std::string>{
            "--envelope-key", std::string(kMid) + "=" + MerchantKeyList()});
    }
    static void TearDownTestSuite() { host.reset(); }

  protected:
    void SetUp() override { ASSERT_TRUE(host->Running()) << host->Output(); }
    static std::unique_ptr<PoshostProcess> host;
};
std::unique_ptr<PoshostProcess> UnknownOutcome::host;

struct LostAnswer {
    const char* what;
    const char* card;  // a test card whose answer the host loses after booking
    bool enveloped;
    bool reachable;  // false: the sale goes to a port where nothing listens
    int result;
};

// The reversals' answers: approved, or refused with the host's code and text.
struct Refusal {
    const char* code;
    const char* text;
};
constexpr Refusal kAlreadyReversed = {"0095", "ALREADY REVERSED"};
constexpr Refusal kNotFound = {"0012", "ORIGINAL TRANSACTIO"};  // the field cuts the rest

TEST_F(UnknownOutcome, ALostAnswerIsSettledByReversingTheOrderId) {
    const LostAnswer cases[] = {
        {"host silent", kSilenceCard, false, true, 121},
        {"host closes", kCloseCard, false, true, 115},
        {"host closes, enveloped", kCloseCard, true, true, 115},
        {"host unreachable", kApprovedCard, false, false, 113},
    };
    const std::string refusing = RefusingPort();
    for (const LostAnswer& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string orderid = NextOrderId();
        const char* key = c.enveloped ? MerchantKeyList().c_str() : kPlainKey;
        Outputs sale;
        poscomm::CardTransactionInputs in =
            SaleInputs(key, c.reachable ? host->Port() : refusing.c_str(), kMid);
        in.tid = kTid;
        in.ccno = c.card;
        in.orderid = orderid.c_str();
        in.authcode = sale.authcode;
        in.hostlogkey = sale.hostlogkey;
        poscomm::CardTransactionOutputs out;
        out.ApprovedCode = sale.ApprovedCode;
        out.ResponseText = sale.ResponseText;
        out.ResponseCode = sale.ResponseCode;
        out.Authcode = sale.authcode;
        out.Hostlogkey = sale.hostlogkey;
        poscomm::ExchangeTiming waits;
        waits.answerLimitMs = 1000;  // the till's waits, short for the test
        waits.attemptPauseMs = 10;
        ASSERT_EQ(poscomm::RunCardTransaction(in, out, poscomm::kKindCardTransaction, waits),
                  c.result);
        EXPECT_STREQ(sale.ApprovedCode, "0");
        EXPECT_STREQ(sale.hostlogkey, "") << "the till has no host log key to reverse by";

        const Refusal* answers[] = {nullptr, &kAlreadyReversed};  // approved, then refused
        if (!c.reachable) answers[0] = answers[1] = &kNotFound;
        for (const Refusal* refusal : answers) {
            Outputs r;
            std::string reference = orderid;  // the reversal may trim it in place
            const int reversed =
                Qel_CCReversal(key, "127.0.0.1", host->Port(), kMid, kTid, "002", &reference[0],
                               "5", r.ApprovedCode, r.ResponseText, r.ResponseCode);
            EXPECT_EQ(reversed, 100);
            EXPECT_STREQ(r.ApprovedCode, refusal == nullptr ? "1" : "0")
                << r.ResponseCode << " " << r.ResponseText;
            if (refusal != nullptr) {
                EXPECT_STREQ(r.ResponseCode, refusal->code);
                EXPECT_NE(std::string(r.ResponseText).find(refusal->text), std::string::npos)
                    << r.ResponseText;
            }
        }
    }
}

}  // namespace
