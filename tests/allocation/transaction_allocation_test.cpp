// Successful card and point transactions, plain and enveloped, a KOI inquiry,
// a VFT inquiry and a VFT sale make no heap allocation in the library: the
// host simulator answers on loopback from its own threads,
// and only the calling thread's allocations during the export call count.
// Growable texts are for failure paths only.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "counting_allocator.h"
#include "poscomm/api/poscomm.h"
#include "support/in_process_host.h"

namespace {

using poscomm_test::CountAllocations;
using poscomm_test::FailAllocations;

constexpr char kOwnip[] = "127.0.0.1";
constexpr char kMid[] = "1234567890";
constexpr char kTid[] = "12345678";
constexpr char kApprovedCard[] = "4938410000000018";  // approved, one KOI campaign
// The merchant's key list of the enveloped mode; made up for this test.
constexpr char kEnvelopeKeys[] = "31,42,53,64,75,86,97,18";

class TransactionAllocations : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        poshost::KeyConfig keys;
        keys.envelopeKeys.emplace(kMid, kEnvelopeKeys);
        host_ = new test::InProcessHost(keys);
        ASSERT_TRUE(host_->Listening()) << host_->Error();
        port_ = &host_->Port();
    }
    static void TearDownTestSuite() {
        delete host_;
        host_ = nullptr;
        port_ = nullptr;
    }

    struct SaleAnswer {
        int result = 0;
        char authcode[7] = "";
        char ApprovedCode[2] = "";
        char ResponseText[101] = "";
        char ResponseCode[5] = "";
        char hostlogkey[19] = "";
        char InstNumber[3] = "";
        char InstAmount[13] = "";
        char Point[10] = "";
        char PointTL[13] = "";
        char TPPoint[10] = "";
        char TPPointTL[13] = "";
    };

    // One sale with a fresh order id (as a terminal would); the
    // allocations of the export call alone are counted.
    static void Sale(SaleAnswer& a, int& allocations, std::size_t& firstSize,
                     const char* keyText = kOwnip) {
        static int order = 0;
        char orderid[32];
        std::snprintf(orderid, sizeof orderid, "ALLOC-%018d", ++order);
        const char* port = port_->c_str();
        CountAllocations counting;
        a.result = Qel_CCTransaction(
            keyText, "127.0.0.1", port, kMid, kTid, kApprovedCard, "3012", "1000", "TL", a.authcode,
            "5", "123", "0", orderid, a.ApprovedCode, a.ResponseText, a.ResponseCode, a.hostlogkey,
            "001", "00", "000000", a.InstNumber, a.InstAmount, nullptr, nullptr, nullptr, nullptr,
            a.Point, a.PointTL, a.TPPoint, a.TPPointTL);
        allocations = counting.Count();
        firstSize = counting.FirstSize();
    }

    static test::InProcessHost* host_;
    static const std::string* port_;
};

test::InProcessHost* TransactionAllocations::host_ = nullptr;
const std::string* TransactionAllocations::port_ = nullptr;

// The first call of the process reads the library's keys and picks the
// cipher kernels; those are the process's, made once, so a first sale runs
// before the counted one.
TEST_F(TransactionAllocations, AnApprovedSaleAllocatesNothing) {
    SaleAnswer warmUp;
    int allocations = 0;
    std::size_t firstSize = 0;
    Sale(warmUp, allocations, firstSize);
    ASSERT_EQ(warmUp.result, 100);

    SaleAnswer a;
    Sale(a, allocations, firstSize);
    ASSERT_EQ(a.result, 100);
    ASSERT_STREQ(a.ApprovedCode, "1") << a.ResponseText;
    EXPECT_EQ(allocations, 0) << "first allocation: " << firstSize << " bytes";
}

// After a sale, in either mode: its reversal, a point inquiry, a point usage
// and its reversal, each approved, each without an allocation.
TEST_F(TransactionAllocations, ApprovedCardAndPointTransactionsAllocateNothing) {
    for (const char* keyText : {kOwnip, kEnvelopeKeys}) {
        SCOPED_TRACE(keyText == kOwnip ? "plain" : "enveloped");
        SaleAnswer sale;
        int allocations = 0;
        std::size_t firstSize = 0;
        Sale(sale, allocations, firstSize, keyText);  // the mode's first call warms up
        Sale(sale, allocations, firstSize, keyText);
        ASSERT_STREQ(sale.ApprovedCode, "1") << sale.ResponseText;
        EXPECT_EQ(allocations, 0) << "sale, first allocation: " << firstSize << " bytes";

        SaleAnswer a;
        char hostlogkey[19];
        const char* port = port_->c_str();
        const char* ownip = keyText;
        struct Call {
            const char* name;
            int (*run)(const char* ownip, const char* port, char* hostlogkey, SaleAnswer& a);
        };
        const Call calls[] = {
            {"card reversal",
             [](const char* k, const char* p, char* key, SaleAnswer& o) {
                 return Qel_CCReversal(k, "127.0.0.1", p, kMid, kTid, "002", key, "5",
                                       o.ApprovedCode, o.ResponseText, o.ResponseCode);
             }},
            {"point inquiry",
             [](const char* k, const char* p, char* key, SaleAnswer& o) {
                 return Qel_PointTransaction(k, "127.0.0.1", p, kMid, kTid, "PNTI", kApprovedCard,
                                             "3012", "0", "TL", "", o.ApprovedCode, o.ResponseText,
                                             o.ResponseCode, key, "003", o.Point, o.PointTL,
                                             o.TPPoint, o.TPPointTL);
             }},
            {"point usage",
             [](const char* k, const char* p, char* key, SaleAnswer& o) {
                 static int order = 0;
                 char orderid[32];
                 std::snprintf(orderid, sizeof orderid, "POINT-%018d", ++order);
                 return Qel_PointTransaction(k, "127.0.0.1", p, kMid, kTid, "PNTU", kApprovedCard,
                                             "3012", "100", "TL", orderid, o.ApprovedCode,
                                             o.ResponseText, o.ResponseCode, key, "004", o.Point,
                                             o.PointTL, o.TPPoint, o.TPPointTL);
             }},
            {"point reversal",
             [](const char* k, const char* p, char* key, SaleAnswer& o) {
                 return Qel_PointReversal(k, "127.0.0.1", p, kMid, kTid, "PNTV", "005", "",
                                          o.ApprovedCode, o.ResponseText, o.ResponseCode, key,
                                          o.Point, o.PointTL);
             }},
        };
        std::strcpy(hostlogkey, sale.hostlogkey);
        for (const Call& call : calls) {
            SCOPED_TRACE(call.name);
            int result = 0;
            {
                CountAllocations counting;
                result = call.run(ownip, port, hostlogkey, a);
                allocations = counting.Count();
                firstSize = counting.FirstSize();
            }
            ASSERT_EQ(result, 100);
            ASSERT_STREQ(a.ApprovedCode, "1") << a.ResponseText;
            EXPECT_EQ(allocations, 0) << "first allocation: " << firstSize << " bytes";
        }
    }
}

TEST_F(TransactionAllocations, AKoiInquiryWithACampaignAllocatesNothing) {
    char approved[2] = "", count[4] = "", code[5] = "", text[2046] = "";
    char records[10][121] = {};
    auto inquire = [&] {
        return Qel_KOIInquiryTransaction("127.0.0.1", kOwnip, port_->c_str(), kMid, kTid,
                                         kApprovedCard, approved, count, records[0], records[1],
                                         records[2], records[3], records[4], records[5], records[6],
                                         records[7], records[8], records[9], code, text);
    };
    ASSERT_EQ(inquire(), 100);  // the process's first KOI call, as above

    int allocations = 0;
    std::size_t firstSize = 0;
    int result = 0;
    {
        CountAllocations counting;
        result = inquire();
        allocations = counting.Count();
        firstSize = counting.FirstSize();
    }
    ASSERT_EQ(result, 100);
    ASSERT_STREQ(approved, "1") << text;
    ASSERT_STREQ(count, "1");
    EXPECT_EQ(allocations, 0) << "first allocation: " << firstSize << " bytes";
}

// The VFT inquiry and a VFT sale, each counted after a first call of its own.
TEST_F(TransactionAllocations, AVftInquiryAndAVftSaleAllocateNothing) {
    struct VFTCase {
        const char* what;
        const char* vftkind;
    };
    for (const VFTCase& c : {VFTCase{"inquiry", "3"}, VFTCase{"sale", "0"}}) {
        for (int round = 0; round < 2; ++round) {
            static int order = 0;
            char orderid[32];
            std::snprintf(orderid, sizeof orderid, "VFTALLOC-%015d", ++order);
            char instnumber[3] = "6", hostlogkey[19] = "", authcode[7] = "";
            char approved[2] = "", InstNumber[3] = "", InstAmount[13] = "", Point[10] = "",
                 PointTL[13] = "", TPPoint[10] = "", TPPointTL[13] = "", VFTAmount[13] = "",
                 VFTRate[7] = "", VFTDayCount[5] = "", code[5] = "", text[2046] = "";
            int result = 0, allocations = 0;
            std::size_t firstSize = 0;
            {
                CountAllocations counting;
                result = Qel_VFTTransaction_KOI(
                    "127.0.0.1", kOwnip, port_->c_str(), kMid, kTid, c.vftkind, kApprovedCard,
                    "3012", "123", "", "VF06", "120000", "TL", instnumber, orderid, "", hostlogkey,
                    authcode, approved, InstNumber, InstAmount, Point, PointTL, TPPoint, TPPointTL,
                    VFTAmount, VFTRate, VFTDayCount, code, text);
                allocations = counting.Count();
                firstSize = counting.FirstSize();
            }
            ASSERT_EQ(result, 100) << c.what;
            ASSERT_STREQ(approved, "1") << c.what << ": " << text;
            if (round == 1) {
                EXPECT_EQ(allocations, 0)
                    << c.what << ": first allocation: " << firstSize << " bytes";
            }
        }
    }
}

constexpr char kHostErrorCard[] = "4938410000002006";  // answered with "TVXERR"

template <typename Outputs>
int HostErrorSale(Outputs& o, const char* port, const char* keyText) {
    return Qel_CCTransaction(keyText, "127.0.0.1", port, kMid, kTid, kHostErrorCard, "3012", "1000",
                             "TL", o.authcode, "5", "123", "0", "OOM-00000000000000000001",
                             o.approved, o.text, o.code, o.hostlogkey, "001", "00", "000000",
                             o.InstNumber, o.InstAmount, nullptr, nullptr, nullptr, nullptr,
                             o.Point, o.PointTL, o.TPPoint, o.TPPointTL);
}

// Memory that runs out at any point of a KOI or VFT call, or of a card call
// that the host answers with an error, ends it with a result code: the
// refused check's own (or 100), or 301; the call never lets the failure out
// (which would end the program).
TEST_F(TransactionAllocations, RunningOutOfMemoryAnywhereStillEndsWithACode) {
    struct Outputs {
        char approved[2] = "", count[4] = "", records[10][121] = {}, code[5] = "", text[2046] = "",
             instnumber[3] = "6", hostlogkey[19] = "", authcode[7] = "", InstNumber[3] = "",
             InstAmount[13] = "", Point[10] = "", PointTL[13] = "", TPPoint[10] = "",
             TPPointTL[13] = "", VFTAmount[13] = "", VFTRate[7] = "", VFTDayCount[5] = "";
    };
    struct OutOfMemoryCase {
        const char* what;
        int checkCode;
        int (*call)(Outputs&, const char* port);
    };
    // A nine-digit merchant number: the check's failure text lives on the heap.
    const OutOfMemoryCase cases[] = {
        {"KOI inquiry", 142,
         [](Outputs& o, const char* port) {
             char(&r)[10][121] = o.records;
             return Qel_KOIInquiryTransaction(
                 "127.0.0.1", kOwnip, port, "123456789", kTid, kApprovedCard, o.approved, o.count,
                 r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9], o.code, o.text);
         }},
        {"VFT sale", 142,
         [](Outputs& o, const char* port) {
             return Qel_VFTTransaction_KOI("127.0.0.1", kOwnip, port, "123456789", kTid, "0",
                                           kApprovedCard, "3012", "123", "", "VF06", "120000", "TL",
                                           o.instnumber, "VFTOOM-000000000000000001", "",
                                           o.hostlogkey, o.authcode, o.approved, o.InstNumber,
                                           o.InstAmount, o.Point, o.PointTL, o.TPPoint, o.TPPointTL,
                                           o.VFTAmount, o.VFTRate, o.VFTDayCount, o.code, o.text);
         }},
        // A host error answer, plain and enveloped: its texts go to the
        // caller, or the call ends with 301 when memory runs out on the way.
        {"card sale answered with a host error", 100,
         [](Outputs& o, const char* port) { return HostErrorSale(o, port, kOwnip); }},
        {"enveloped card sale answered with a host error", 100,
         [](Outputs& o, const char* port) { return HostErrorSale(o, port, kEnvelopeKeys); }},
    };
    for (const OutOfMemoryCase& c : cases) {
        for (int allowed = 0;; ++allowed) {
            Outputs o;
            int result = 0, refused = 0;
            {
                FailAllocations failing(allowed);
                result = c.call(o, port_->c_str());
                refused = failing.Refused();
            }
            if (refused == 0) {
                EXPECT_EQ(result, c.checkCode) << c.what;
                break;
            }
            EXPECT_TRUE(result == c.checkCode || result == 301)
                << c.what << " with " << allowed << " allocations: " << result;
            EXPECT_STREQ(o.approved, "0") << c.what << " with " << allowed << " allocations";
            EXPECT_STREQ(o.count, "") << c.what << " with " << allowed << " allocations";
        }
    }
}

}  // namespace
