// The product's own connect waits in the KOI and VFT exports: three attempts,
// each failed one followed by a 2000 ms pause.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "poscomm/api/poscomm.h"
#include "support/stand_in_host.h"

namespace {

TEST(InquiryProductWaits, UnreachableHostGives113AfterThreePausesAndTheCountBack) {
    const std::string port = poscomm_test::RefusingPort();
    char instnumber[3] = "4", hostlogkey[19] = "", authcode[7] = "", approved[2] = "",
         InstNumber[3] = "", InstAmount[13] = "", Point[10] = "", PointTL[13] = "",
         TPPoint[10] = "", TPPointTL[13] = "", VFTAmount[13] = "", VFTRate[7] = "",
         VFTDayCount[5] = "", code[5] = "", text[2046] = "";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Qel_VFTTransaction_KOI("127.0.0.1", "127.0.0.1", port.c_str(), "1234567890",
                                     "12345678", "3", "4938410000000018", "", "", "", "VF06",
                                     "120000", "", instnumber, "", "", hostlogkey, authcode,
                                     approved, InstNumber, InstAmount, Point, PointTL, TPPoint,
                                     TPPointTL, VFTAmount, VFTRate, VFTDayCount, code, text),
              113);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(6000));
    EXPECT_LT(elapsed, std::chrono::milliseconds(9000));
    EXPECT_STREQ(approved, "0");
    EXPECT_STREQ(InstNumber, "04");
}

}  // namespace
