// The KOI and VFT exports against the host simulator on loopback: what each
// answer, refusal and fault leaves in the caller's buffers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/poshost_process.h"
#include "poscomm/api/poscomm.h"
#include "support/stand_in_host.h"

namespace {

using poscomm_test::PoshostProcess;

constexpr char kHost[] = "127.0.0.1";
constexpr char kKey[] = "127.0.0.1";  // the terminal's own address, poshost's first guess
constexpr char kMid[] = "1234567890";
constexpr char kTid[] = "12345678";

// poshost's documented test cards.
constexpr char kOneCampaignCard[] = "4938410000000018";
constexpr char kNoCampaignCard[] = "4938410000000026";  // KOI refusal 88
constexpr char kHostErrorCard[] = "4938410000002006";   // TVXERR
constexpr char kSplitCard[] = "4938410000009035";       // answer in two segments
constexpr char kBadLrcCard[] = "4938410000009043";
constexpr char kTruncateCard[] = "4938410000009068";  // the answer cut short, then close
constexpr char kCloseCard[] = "4938410000009027";
constexpr char kWrongEchoCard[] = "4938410000008003";  // echoes the next sequence number
constexpr char kBareTextCard[] = "4938410000008011";   // STX text ETX LRC, no length field
constexpr char kOddLengthCard[] = "4938410000008029";  // length field 00A1

// Our own campaign table: three records for the approved card, with the
// national letters that travel in the host's seven-bit forms.
constexpr char kCampaigns[] =
    u8"{\"cards\": {\"4938410000000018\": ["
    u8"{\"code\": \"A\", \"text\": \"DOUBLE POINTS AT PARTNER FUEL STATIONS\"},"
    u8"{\"code\": \"B\", \"text\": \"ŞUBAT: 3 TAKSİT ÖDEMEDE ÇİFT PUAN\"},"
    u8"{\"code\": \"C\", \"text\": \"10% BACK ON TRAVEL\"}]}}";

std::string Padded(const std::string& text, size_t width) {
    return text + std::string(width - text.size(), ' ');
}

class InquiryExports : public testing::Test {
  public:
    static void SetUpTestSuite() {
        char path[] = "/tmp/poscomm-campaigns-XXXXXX";
        const int fd = mkstemp(path);
        if (fd >= 0) {
            const ssize_t written = write(fd, kCampaigns, sizeof kCampaigns - 1);
            close(fd);
            if (written == static_cast<ssize_t>(sizeof kCampaigns - 1)) campaignFile = path;
        }
        host = std::make_unique<PoshostProcess>(
            std::vector<std::string>{"--campaigns", campaignFile, "--quiet"});
    }
    static void TearDownTestSuite() {
        host.reset();
        if (!campaignFile.empty()) std::remove(campaignFile.c_str());
    }

  protected:
    void SetUp() override { ASSERT_TRUE(host->Running()) << host->Output(); }
    static const char* Port() { return host->Port(); }

    static std::unique_ptr<PoshostProcess> host;
    static std::string campaignFile;
};
std::unique_ptr<PoshostProcess> InquiryExports::host;
std::string InquiryExports::campaignFile;

// --- KOI ----------------------------------------------------------------------

struct KOIAnswer {
    char ApprovedCode[2] = "X";
    char CampMessageCount[4] = "X";
    char CampRecord[10][121] = {};
    char ResponseCode[5] = {};
    char ResponseText[2046] = {};

    KOIAnswer() {
        for (auto& record : CampRecord) std::strcpy(record, "X");
    }
    int Run(const char* port, const char* card, const char* mid = kMid) {
        char(&r)[10][121] = CampRecord;
        return Qel_KOIInquiryTransaction(kHost, kKey, port, mid, kTid, card, ApprovedCode,
                                         CampMessageCount, r[0], r[1], r[2], r[3], r[4], r[5], r[6],
                                         r[7], r[8], r[9], ResponseCode, ResponseText);
    }
    void ExpectNoCampaigns() const {
        EXPECT_STREQ(CampMessageCount, "");
        for (const auto& record : CampRecord) EXPECT_STREQ(record, "");
    }
};

TEST_F(InquiryExports, KOIApprovalGivesEachCampaignAsCodeAndMessage) {
    KOIAnswer a;
    ASSERT_EQ(a.Run(Port(), kOneCampaignCard), 100) << a.ResponseText;
    EXPECT_STREQ(a.ApprovedCode, "1");
    EXPECT_STREQ(a.CampMessageCount, "3");
    EXPECT_EQ(std::string(a.CampRecord[0]),
              "A" + Padded("DOUBLE POINTS AT PARTNER FUEL STATIONS", 119));
    EXPECT_EQ(std::string(a.CampRecord[1]), "B" + Padded("SUBAT: 3 TAKSIT ODEMEDE CIFT PUAN", 119));
    EXPECT_EQ(std::string(a.CampRecord[2]), "C" + Padded("10% BACK ON TRAVEL", 119));
    for (int k = 3; k < 10; ++k) EXPECT_STREQ(a.CampRecord[k], "") << k;
}

struct KOICase {
    const char* what;
    const char* card;
    int result;
    const char* ResponseCode;
    const char* ResponseText;
};

TEST_F(InquiryExports, KOIRefusalsFaultsAndOddAnswers) {
    const KOICase cases[] = {
        {"refusal", kNoCampaignCard, 100, "0088", "0088 NO CAMPAIGN FOR THIS CARD"},
        {"answer without length field", kBareTextCard, 100, "0077",
         "0077 HOST IS CLOSED FOR THE DAY"},
        {"host error answer", kHostErrorCard, 100, "0099", "SYSTEM ERROR - TRY AGAIN LATER"},
        {"echo of another sequence number", kWrongEchoCard, 301, "", ""},
        {"length field with a letter", kOddLengthCard, 301, "", ""},
        // Our campaign table has nothing for these cards: the refusal shows
        // that the answer arrived whole.
        {"answer in two segments is read whole", kSplitCard, 100, "0088",
         "0088 NO CAMPAIGN FOR THIS CARD"},
        {"wrong LRC", kBadLrcCard, 103, "", ""},
        // The host cuts the frame before its end: the LRC cannot hold.
        {"a cut answer", kTruncateCard, 103, "", ""},
        {"close without answer", kCloseCard, 115, "", ""},
    };
    for (const KOICase& c : cases) {
        KOIAnswer a;
        EXPECT_EQ(a.Run(Port(), c.card), c.result) << c.what;
        EXPECT_STREQ(a.ApprovedCode, "0") << c.what;
        EXPECT_STREQ(a.ResponseCode, c.ResponseCode) << c.what;
        EXPECT_STREQ(a.ResponseText, c.ResponseText) << c.what;
        a.ExpectNoCampaigns();
    }
}

TEST_F(InquiryExports, KOICheckFailureGivesItsCodeAndText) {
    KOIAnswer a;
    EXPECT_EQ(a.Run(Port(), "493841000000001"), 181);
    EXPECT_STREQ(a.ApprovedCode, "0");
    EXPECT_STREQ(a.ResponseCode, "181");
    EXPECT_STREQ(a.ResponseText, "INVALID Card Number - 4938*******0001");
    a.ExpectNoCampaigns();
}

// --- VFT ----------------------------------------------------------------------

struct VFTAnswer {
    char instnumber[3] = {};
    char hostlogkey[25] = {};  // a reversal by order id passes 24 characters in
    char authcode[7] = {};
    char ApprovedCode[2] = "X";
    char InstNumber[3] = {};
    char InstAmount[13] = {};
    char Point[10] = {};
    char PointTL[13] = {};
    char TPPoint[10] = {};
    char TPPointTL[13] = {};
    char VFTAmount[13] = {};
    char VFTRate[7] = {};
    char VFTDayCount[5] = {};
    char ResponseCode[5] = {};
    char ResponseText[2046] = {};
};

// One VFT call: the kind, the card, the amount and the earlier transaction.
struct VFTCall {
    explicit VFTCall(const char* kind) : kind(kind) {}
    const char* kind;
    const char* card = kOneCampaignCard;
    const char* amount = "120000";
    const char* inst = "6";
    const char* vftcode = "VF06";
    const char* orderid = "ORDER-VFT-00000000000001";
    const char* koicode = "";
    std::string hostlogkey;
    std::string authcode;

    int Run(const char* port, VFTAnswer& a, bool withKoi = true) const {
        std::strcpy(a.instnumber, inst);
        std::strcpy(a.hostlogkey, hostlogkey.c_str());
        std::strcpy(a.authcode, authcode.c_str());
        if (withKoi) {
            return Qel_VFTTransaction_KOI(
                kHost, kKey, port, kMid, kTid, kind, card, "3012", "123", "", vftcode, amount, "TL",
                a.instnumber, orderid, koicode, a.hostlogkey, a.authcode, a.ApprovedCode,
                a.InstNumber, a.InstAmount, a.Point, a.PointTL, a.TPPoint, a.TPPointTL, a.VFTAmount,
                a.VFTRate, a.VFTDayCount, a.ResponseCode, a.ResponseText);
        }
        return Qel_VFTTransaction(kHost, kKey, port, kMid, kTid, kind, card, "3012", "123", "",
                                  vftcode, amount, "TL", a.instnumber, orderid, a.hostlogkey,
                                  a.authcode, a.ApprovedCode, a.InstNumber, a.InstAmount, a.Point,
                                  a.PointTL, a.TPPoint, a.TPPointTL, a.VFTAmount, a.VFTRate,
                                  a.VFTDayCount, a.ResponseCode, a.ResponseText);
    }
};

std::string Fields(const VFTAnswer& a) {
    return std::string(a.ApprovedCode) + "|" + a.instnumber + "|" + a.InstNumber + "|" +
           a.InstAmount + "|" + a.VFTAmount + "|" + a.VFTRate + "|" + a.VFTDayCount + "|" +
           a.ResponseCode + "|" + a.ResponseText;
}

TEST_F(InquiryExports, VFTInquiryQuotesThePlanByBothNames) {
    // VF06, 1200.00 in 6: total 1218.00, instalment 203.00, rate 1.50 %, 45 days.
    VFTCall inquiry{"3"};
    VFTAnswer a, b;
    ASSERT_EQ(inquiry.Run(Port(), a), 100) << a.ResponseText;
    EXPECT_STREQ(a.ApprovedCode, "1");
    EXPECT_STREQ(a.instnumber, "06");
    EXPECT_STREQ(a.InstNumber, "06");
    EXPECT_STREQ(a.InstAmount, "000000020300");
    EXPECT_STREQ(a.VFTAmount, "000000121800");
    EXPECT_STREQ(a.VFTRate, "000150");
    EXPECT_STREQ(a.VFTDayCount, "0045");
    // The name without the KOI code gives the same answer.
    ASSERT_EQ(inquiry.Run(Port(), b, false), 100);
    EXPECT_EQ(Fields(a), Fields(b));
}

TEST_F(InquiryExports, VFTInquiryRefusalsAndChecksGiveTheCountBack) {
    struct InquiryCase {
        const char* what;
        const char* vftcode;
        const char* inst;
        const char* amount;
        int result;
        const char* InstNumber;
        const char* ResponseCode;
        const char* textStart;
    };
    const InquiryCase cases[] = {
        {"unknown plan", "VF99", "6", "120000", 100, "06", "0056", "0056 UNKNOWN VFT CODE"},
        {"count the plan does not allow", "VF06", "7", "120000", 100, "07", "0057",
         "0057 INSTALMENT COUNT NOT ALLOWED"},
        {"one instalment", "VF06", "1", "120000", 140, "01", "", ""},
        {"amount of thirteen digits", "VF06", "3", "1000000000000", 137, "03", "", ""},
        {"amount longer than its field", "VF06", "3", "1234567890123456", 137, "03", "", ""},
    };
    for (const InquiryCase& c : cases) {
        VFTCall inquiry{"3"};
        inquiry.vftcode = c.vftcode;
        inquiry.inst = c.inst;
        inquiry.amount = c.amount;
        VFTAnswer a;
        EXPECT_EQ(inquiry.Run(Port(), a), c.result) << c.what;
        EXPECT_STREQ(a.ApprovedCode, "0") << c.what;
        EXPECT_STREQ(a.InstNumber, c.InstNumber) << c.what;
        EXPECT_STREQ(a.ResponseCode, c.ResponseCode) << c.what;
        EXPECT_EQ(std::string(a.ResponseText).rfind(c.textStart, 0), 0u)
            << c.what << ": " << a.ResponseText;
    }
}

TEST_F(InquiryExports, VFTSaleItsPartAndTheirReversals) {
    VFTCall sale{"0"};
    sale.koicode = "3";
    VFTAnswer s;
    ASSERT_EQ(sale.Run(Port(), s), 100) << s.ResponseText;
    EXPECT_STREQ(s.ApprovedCode, "1");
    EXPECT_EQ(std::strlen(s.hostlogkey), 18u);
    EXPECT_EQ(std::strlen(s.authcode), 6u);
    EXPECT_STREQ(s.InstNumber, "6");  // leading zeros stripped
    EXPECT_STREQ(s.InstAmount, "20300");
    EXPECT_STREQ(s.VFTAmount, "121800");
    EXPECT_STREQ(s.VFTRate, "150");
    EXPECT_STREQ(s.VFTDayCount, "45");
    EXPECT_STREQ(s.Point, "1200");

    // "66" books a part of the sale and gets codes of its own.
    VFTCall part{"2"};
    part.amount = "20000";
    part.hostlogkey = s.hostlogkey;
    part.authcode = s.authcode;
    VFTAnswer p;
    ASSERT_EQ(part.Run(Port(), p), 100) << p.ResponseText;
    EXPECT_STREQ(p.ApprovedCode, "1");
    EXPECT_STRNE(p.hostlogkey, s.hostlogkey);

    // The sale cannot be reversed while its part stands; the part can.
    VFTCall reverseSale{"1"};
    reverseSale.hostlogkey = s.hostlogkey;
    reverseSale.authcode = s.authcode;
    VFTAnswer r1;
    ASSERT_EQ(reverseSale.Run(Port(), r1), 100);
    EXPECT_STREQ(r1.ApprovedCode, "0");
    EXPECT_STREQ(r1.ResponseCode, "0058");
    EXPECT_STREQ(r1.hostlogkey, s.hostlogkey);  // a refusal leaves the reference alone

    VFTCall reversePart{"1"};
    reversePart.hostlogkey = p.hostlogkey;
    reversePart.authcode = p.authcode;
    VFTAnswer r2;
    ASSERT_EQ(reversePart.Run(Port(), r2), 100) << r2.ResponseText;
    EXPECT_STREQ(r2.ApprovedCode, "1");

    // Then the sale, by its order id this time.
    VFTCall byOrderId{"1"};
    byOrderId.hostlogkey = sale.orderid;
    VFTAnswer r3;
    ASSERT_EQ(byOrderId.Run(Port(), r3), 100) << r3.ResponseText;
    EXPECT_STREQ(r3.ApprovedCode, "1");
}

TEST_F(InquiryExports, VFTSaleOutcomesAndFaults) {
    struct SaleCase {
        const char* what;
        const char* card;
        const char* amount;
        int result;
        const char* ApprovedCode;
        const char* ResponseCode;
        const char* textStart;
    };
    const SaleCase cases[] = {
        {"approval SA behind the VFTONL tag", kOneCampaignCard, "8800", 100, "1", "", ""},
        {"decline", kOneCampaignCard, "5100", 100, "0", "0051", "0051 INSUFFICIENT FUNDS"},
        {"host error answer", kHostErrorCard, "120000", 100, "0", "0099", "SYSTEM ERROR"},
        {"answer without length field", kBareTextCard, "120000", 100, "0", "0077",
         "0077 HOST IS CLOSED FOR THE DAY"},
        {"answer in two segments is read whole", kSplitCard, "120000", 100, "1", "", ""},
        {"wrong LRC", kBadLrcCard, "120000", 103, "0", "", ""},
        {"length field with a letter", kOddLengthCard, "120000", 301, "0", "", ""},
        {"bad card: the whole text, no code", "49384100000000", "120000", 131, "0", "",
         "INVALID CardNo - 4938******0000"},
    };
    for (const SaleCase& c : cases) {
        VFTCall sale{"0"};
        sale.card = c.card;
        sale.amount = c.amount;
        VFTAnswer a;
        EXPECT_EQ(sale.Run(Port(), a), c.result) << c.what;
        EXPECT_STREQ(a.ApprovedCode, c.ApprovedCode) << c.what;
        EXPECT_STREQ(a.ResponseCode, c.ResponseCode) << c.what;
        EXPECT_EQ(std::string(a.ResponseText).rfind(c.textStart, 0), 0u)
            << c.what << ": " << a.ResponseText;
    }
}

TEST_F(InquiryExports, VFTKindOutsideZeroToThreeDoesNothing) {
    for (const char* kind : {"4", "-1"}) {
        VFTCall call{kind};
        VFTAnswer a;
        EXPECT_EQ(call.Run(Port(), a), 182) << kind;
        EXPECT_STREQ(a.ApprovedCode, "X") << kind;
        EXPECT_STREQ(a.InstNumber, "") << kind;
    }
}

TEST_F(InquiryExports, CallsOnManyThreadsAtOnceKeepToTheirOwnAnswers) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 5;
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int round = 0; round < kRounds; ++round) {
                KOIAnswer koi;
                const bool campaigns = t % 2 == 0;
                const int result = koi.Run(Port(), campaigns ? kOneCampaignCard : kNoCampaignCard);
                if (result != 100 || std::strcmp(koi.CampMessageCount, campaigns ? "3" : "") != 0)
                    ++wrong[t];
                VFTCall inquiry{"3"};
                inquiry.amount = t % 2 == 0 ? "120000" : "60000";
                VFTAnswer vft;
                if (inquiry.Run(Port(), vft) != 100 ||
                    std::strcmp(vft.VFTAmount, t % 2 == 0 ? "000000121800" : "000000060900") != 0)
                    ++wrong[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

}  // namespace
