// Network faults of the host and how the driver reports them, with short
// waits in place of the product's (the same code paths, faster).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "e2e/card_call.h"
#include "e2e/poshost_process.h"
#include "poscomm/api/card_transaction_driver.h"
#include "poscomm/api/version_text.h"
#include "support/sale_inputs.h"
#include "support/stand_in_host.h"

namespace {

using namespace poscomm_test;
using Clock = std::chrono::steady_clock;

// Runs sales through the driver against a host process shared by the suite, and checks for each
// network fault the result code, the approval flag, the response text and the time taken.
// ShortWaits supplies the reduced waits, Sale fills the inputs and times one call, and the table
// in the test holds what each fault must give in plain and in enveloped mode. The time bounds are
// worked out from the same waits that the driver is given, so the two move together.
poscomm::ExchangeTiming ShortWaits() {
    poscomm::ExchangeTiming timing;
    timing.attemptPauseMs = 100;
    timing.answerLimitMs = 1500;
    return timing;  // the inter-byte gap stays 1000 ms: poshost pauses within it
}

class ExchangeFaults : public testing::TestWithParam<bool> {
  public:
    static void SetUpTestSuite() {
        host = std::make_unique<PoshostProcess>(std::vector<std::string>{
            "--envelope-key", std::string(kMid) + "=" + MerchantKeyList(), "--delay-ms", "300"});
    }
    static void TearDownTestSuite() { host.reset(); }

  protected:
    void SetUp() override { ASSERT_TRUE(host->Running()) << host->Output(); }

    // A sale of the given card through the driver.
    int Sale(const char* card, const char* port, Outputs& o, long& elapsedMs) {
        // The inputs hold bare pointers, so the order id stays in a local string that lives until
        // the driver has returned.
        const std::string orderid = NextOrderId();
        poscomm::CardTransactionInputs in =
            SaleInputs(GetParam() ? MerchantKeyList().c_str() : kPlainKey, port, kMid);
        in.tid = kTid;
        in.ccno = card;
        in.expdate = kExpiry;
        in.authcode = o.authcode;
        in.cvc = kCvc;
        in.orderid = orderid.c_str();
        in.hostlogkey = o.hostlogkey;
        poscomm::CardTransactionOutputs out = DriverOutputs(o);
        const auto start = Clock::now();
        const int result =
            poscomm::RunCardTransaction(in, out, poscomm::kKindCardTransaction, ShortWaits());
        elapsedMs = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
        return result;
    }

    static std::unique_ptr<PoshostProcess> host;
};
std::unique_ptr<PoshostProcess> ExchangeFaults::host;

struct FaultCase {
    const char* name;
    const char* card;    // null: a port on which nothing listens
    int result;          // plain mode
    int envelopeResult;  // enveloped mode
    const char* approved;
    bool textWritten;  // ResponseText was written by the answer processing
    long minMs, maxMs;
};

TEST_P(ExchangeFaults, EachFaultEndsWithItsCode) {
    const poscomm::ExchangeTiming t = ShortWaits();
    const long pauses = 3L * t.attemptPauseMs;
    const FaultCase cases[] = {
        {"refused: three attempts, a pause after each", nullptr, 113, 113, "0", false, pauses,
         pauses + 500},
        {"silence until the answer limit", kSilenceCard, 121, 121, "0", false, t.answerLimitMs,
         t.answerLimitMs + 500},
        {"closed without an answer", kCloseCard, 115, 115, "0", false, 0, 500},
        // The envelope checks the LRC of what it deciphers itself.
        {"wrong LRC", kBadLrcCard, 103, 106, "0", false, 0, 500},
        {"answer in two segments is read whole", kSplitCard, 100, 100, "1", true, 0, 1400},
        {"answer within the limit after a delay", kDelayCard, 100, 100, "1", true, 250, 1400},
    };
    const std::string refusing = RefusingPort();
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        Outputs o;
        long ms = 0;
        const int result =
            Sale(c.card ? c.card : kApprovedCard, c.card ? host->Port() : refusing.c_str(), o, ms);
        EXPECT_EQ(result, GetParam() ? c.envelopeResult : c.result);
        EXPECT_STREQ(o.ApprovedCode, c.approved) << o.ResponseText;
        if (!c.textWritten) {
            EXPECT_STREQ(o.ResponseText, "untouched");
        }
        EXPECT_GE(ms, c.minMs);
        EXPECT_LE(ms, c.maxMs);
    }
}

// Bool() runs the whole table twice, with false for plain and true for enveloped keys; the lambda
// turns the flag into the last part of the test name.
INSTANTIATE_TEST_SUITE_P(Modes, ExchangeFaults, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Envelope" : "Plain");
                         });

}  // namespace
