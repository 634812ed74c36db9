// The product's own waits, through the exports: three connect attempts with
// 2000 ms pauses, and the 60000 ms limit for the answer; and the 20000 ms
// limit of one connect attempt.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "e2e/card_call.h"
#include "e2e/poshost_process.h"
#include "poscomm/api/poscomm.h"
#include "poscomm/net/host_connection.h"
#include "support/stand_in_host.h"

namespace {

using namespace poscomm_test;

long SaleMs(const char* port, const char* card, int& result) {
    Outputs o;
    const std::string orderid = NextOrderId();
    const auto start = std::chrono::steady_clock::now();
    result = Qel_CCTransaction(kPlainKey, "127.0.0.1", port, kMid, kTid, card, kExpiry, "1500",
                               "TL", o.authcode, "5", kCvc, "0", orderid.c_str(), o.ApprovedCode,
                               o.ResponseText, o.ResponseCode, o.hostlogkey, "001", "00", "000000",
                               o.InstNumber, o.InstAmount, nullptr, nullptr, nullptr, nullptr,
                               o.Point, o.PointTL, o.TPPoint, o.TPPointTL);
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count());
}

// Three pauses of 2000 ms give the lower bound of 6000 ms; with no pause after the last attempt
// the call would end near 4000 ms. The refusals themselves must fit into the remaining second.
TEST(ProductWaits, ARefusingHostCostsThreeAttemptsAndThreePausesOf2000Ms) {
    int result = 0;
    const std::string refusing = RefusingPort();
    const long ms = SaleMs(refusing.c_str(), kApprovedCard, result);
    EXPECT_EQ(result, 113);
    EXPECT_GE(ms, 6000);
    EXPECT_LT(ms, 7000);
    std::printf("refused host: %ld ms\n", ms);
}

TEST(ProductWaits, ASilentHostIsGivenUpAfter60000Ms) {
    PoshostProcess host;
    ASSERT_TRUE(host.Running()) << host.Output();
    int result = 0;
    const long ms = SaleMs(host.Port(), kSilenceCard, result);
    EXPECT_EQ(result, 121);
    EXPECT_GE(ms, 60000);
    EXPECT_LT(ms, 61500);
    std::printf("silent host: %ld ms\n", ms);
}

TEST(ProductWaits, AConnectToASilentHostIsGivenUpAfter20000Ms) {
    StandInHost host(StandInHost::NeverAccepts::Full);
    ASSERT_TRUE(host.Silent()) << "the accept queue did not fill";
    poscomm::HostConnection connection;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(connection.Connect("127.0.0.1", host.Port(), AF_INET, SOCK_STREAM).Failed());
    const long ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - start)
                                          .count());
    EXPECT_GE(ms, 20000);
    EXPECT_LT(ms, 20500);
    std::printf("silent connect: %ld ms\n", ms);
}

}  // namespace
