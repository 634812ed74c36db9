// Every card and point export against the host simulator, in the plain and
// in the enveloped mode.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/card_call.h"
#include "e2e/poshost_process.h"
#include "poscomm/api/poscomm.h"
#include "support/stand_in_host.h"

namespace {

using namespace poscomm_test;

// poshost for the whole suite; the merchant's envelope key is the key list
// of the enveloped mode.
class CardExports : public testing::TestWithParam<bool> {
  public:
    static void SetUpTestSuite() {
        host = std::make_unique<PoshostProcess>(std::vector<std::string>{
            "--envelope-key", std::string(kMid) + "=" + MerchantKeyList()});
    }
    static void TearDownTestSuite() { host.reset(); }

  protected:
    // A fatal failure here keeps the test body from running, so a host that did not start shows up
    // once with its own output and not as a row of failed calls.
    void SetUp() override { ASSERT_TRUE(host->Running()) << host->Output(); }

    // The key text: a key list selects the envelope.
    const char* Key() const { return GetParam() ? MerchantKeyList().c_str() : kPlainKey; }
    const char* Port() const { return host->Port(); }

    // Qel_CCTransaction: authorisation "0", capture "1", return "2", sale "5".
    int Card(const char* trancode, const char* card, const char* amount, Outputs& o,
             const char* reqno = "001") {
        const std::string orderid = NextOrderId();
        return Qel_CCTransaction(
            Key(), "127.0.0.1", Port(), kMid, kTid, card, kExpiry, amount, "TL", o.authcode,
            trancode, kCvc, "0", orderid.c_str(), o.ApprovedCode, o.ResponseText, o.ResponseCode,
            o.hostlogkey, reqno, "00", "000000", o.InstNumber, o.InstAmount, nullptr, nullptr,
            nullptr, nullptr, o.Point, o.PointTL, o.TPPoint, o.TPPointTL);
    }
    int Points(const char* pointtype, const char* amount, Outputs& o) {
        const std::string orderid = NextOrderId();
        return Qel_PointTransaction(Key(), "127.0.0.1", Port(), kMid, kTid, pointtype,
                                    kApprovedCard, kExpiry, amount, "TL", orderid.c_str(),
                                    o.ApprovedCode, o.ResponseText, o.ResponseCode, o.hostlogkey,
                                    "004", o.Point, o.PointTL, o.TPPoint, o.TPPointTL);
    }

    // Shared by all tests of the suite in both modes, so what one test books at the host is still
    // there for the next. Tests must compare against values they read themselves, not against a
    // fixed starting state.
    static std::unique_ptr<PoshostProcess> host;
};
std::unique_ptr<PoshostProcess> CardExports::host;

// Result 100 only says that the exchange was completed, and a declined call returns it too;
// ApprovedCode "1" carries the approval. The 18 characters of the host log key fill its 19-byte
// buffer with the terminator. After a capture or a card return the key passed in must still have
// that length, unlike after a point return, which clears it.
void ExpectApproved(int result, const Outputs& o) {
    EXPECT_EQ(result, 100);
    EXPECT_STREQ(o.ApprovedCode, "1") << o.ResponseText;
    EXPECT_EQ(std::strlen(o.hostlogkey), 18u) << o.hostlogkey;
}

struct OutcomeCase {
    const char* name;
    const char* card;
    const char* amount;
    const char* approved;  // ApprovedCode after the call
    const char* text;      // ResponseText holds this
    const char* code;      // ResponseCode, or null when the host's words decide
};

// Checks that the host's verdict travels in the outputs and not in the result: approval gives "1",
// a refusal "0", and the host's answer code 01 gives "2", so a caller that tests only for "0"
// would miss the referral.
TEST_P(CardExports, EveryAnswerOfTheHostEndsAsACompletedExchange) {
    // The first and third rows use the same card, so there the amount alone decides: 1500 is
    // approved and 5100 is declined.
    const OutcomeCase cases[] = {
        {"approved", kApprovedCard, "1500", "1", "", nullptr},
        {"declined", kDeclinedCard, "1500", "0", "DO NOT HONOUR", nullptr},
        {"declined by amount", kApprovedCard, "5100", "0", "INSUFFICIENT FUNDS", nullptr},
        {"answer code 01", kReferralCard, "1500", "2", "CALL YOUR BANK", "0001"},
        {"host error answer", kHostErrorCard, "1500", "0", "SYSTEM ERROR - TRY AGAIN LATER",
         "0099"},
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Outputs o;
        EXPECT_EQ(Card("5", c.card, c.amount, o), 100);
        EXPECT_STREQ(o.ApprovedCode, c.approved) << o.ResponseText;
        EXPECT_NE(std::string(o.ResponseText).find(c.text), std::string::npos) << o.ResponseText;
        // ResponseText has 101 bytes, so 100 characters are the most that fit with the terminator.
        EXPECT_LE(std::strlen(o.ResponseText), 100u);
        if (c.code != nullptr) {
            EXPECT_STREQ(o.ResponseCode, c.code);
        }
    }
}

TEST_P(CardExports, AuthorisationIsCapturedOnceAndASaleIsReturned) {
    Outputs auth;
    ExpectApproved(Card("0", kApprovedCard, "2500", auth), auth);
    EXPECT_EQ(std::strlen(auth.authcode), 6u);

    Outputs capture;
    std::strcpy(capture.authcode, auth.authcode);
    std::strcpy(capture.hostlogkey, auth.hostlogkey);
    ExpectApproved(Card("1", "", "2500", capture), capture);

    Outputs again;
    std::strcpy(again.authcode, auth.authcode);
    std::strcpy(again.hostlogkey, auth.hostlogkey);
    EXPECT_EQ(Card("1", "", "2500", again), 100);
    EXPECT_STREQ(again.ApprovedCode, "0") << "a second capture is declined";

    Outputs sale;
    ExpectApproved(Card("5", kApprovedCard, "4000", sale), sale);
    Outputs ret;
    std::strcpy(ret.authcode, sale.authcode);
    std::strcpy(ret.hostlogkey, sale.hostlogkey);
    const int returned =
        Qel_CCReturn(Key(), "127.0.0.1", Port(), kMid, kTid, "002", ret.authcode, ret.hostlogkey,
                     "4000", ret.ApprovedCode, ret.ResponseText, ret.ResponseCode, ret.InstNumber,
                     ret.InstAmount, ret.Point, ret.PointTL, ret.TPPoint, ret.TPPointTL);
    ExpectApproved(returned, ret);
}

// Runs the same sale, reversal and repeated reversal through each exported name.
TEST_P(CardExports, BothNamesOfTheCardReversalReverseASale) {
    using Reversal = decltype(&Qel_CCReversal);
    // The pointer type comes from Qel_CCReversal, so the list compiles only while both exports
    // keep the same signature.
    for (Reversal reverse : {&Qel_CCReversal, &Qel_Reversal2}) {
        // Each name needs its own sale, because the previous round has already reversed the
        // earlier one.
        Outputs sale;
        ExpectApproved(Card("5", kApprovedCard, "1200", sale), sale);
        Outputs r;
        // The reference is the sale's host log key, and "5" is the transaction code of the sale
        // being reversed, not a code for the reversal itself.
        EXPECT_EQ(reverse(Key(), "127.0.0.1", Port(), kMid, kTid, "003", sale.hostlogkey, "5",
                          r.ApprovedCode, r.ResponseText, r.ResponseCode),
                  100);
        EXPECT_STREQ(r.ApprovedCode, "1") << r.ResponseText;

        Outputs twice;
        EXPECT_EQ(reverse(Key(), "127.0.0.1", Port(), kMid, kTid, "003", sale.hostlogkey, "5",
                          twice.ApprovedCode, twice.ResponseText, twice.ResponseCode),
                  100);
        EXPECT_STREQ(twice.ApprovedCode, "0") << "a reversed sale cannot be reversed again";
    }
}

// A reversal trims the blanks off both ends of its reference in the caller's
// buffer, and the trim stands when the reference then fails its rule.
TEST_P(CardExports, ReversalsTrimTheirReferenceInTheCallersBuffer) {
    // The sale is written out here and does not go through Card(), because Card() keeps its order
    // id to itself and the reversal below needs it as reference.
    const std::string orderid = NextOrderId();
    Outputs sale;
    ExpectApproved(
        Qel_CCTransaction(Key(), "127.0.0.1", Port(), kMid, kTid, kApprovedCard, kExpiry, "1300",
                          "TL", sale.authcode, "5", kCvc, "0", orderid.c_str(), sale.ApprovedCode,
                          sale.ResponseText, sale.ResponseCode, sale.hostlogkey, "001", "00",
                          "000000", sale.InstNumber, sale.InstAmount, nullptr, nullptr, nullptr,
                          nullptr, sale.Point, sale.PointTL, sale.TPPoint, sale.TPPointTL),
        sale);
    // Two blanks, 24 characters of order id and three blanks make 29, which with the terminator
    // fits into 40.
    char byOrderId[40];
    std::snprintf(byOrderId, sizeof byOrderId, "  %s   ", orderid.c_str());
    Outputs r;
    // A card reversal accepts the order id as reference as well as the host log key. The approval
    // shows that the trimmed text, not the padded one, was used to find the sale.
    EXPECT_EQ(Qel_CCReversal(Key(), "127.0.0.1", Port(), kMid, kTid, "002", byOrderId, "5",
                             r.ApprovedCode, r.ResponseText, r.ResponseCode),
              100);
    EXPECT_STREQ(r.ApprovedCode, "1") << r.ResponseText;
    EXPECT_EQ(std::string(byOrderId), orderid);

    struct RefusedCase {
        const char* reference;
        const char* trimmed;
        int result;
    };
    // A text of 20 characters ends with 132, and so does one of blanks only, of which the trim
    // leaves nothing. A '+' inside the reference ends with 144. In each row the trimmed text must
    // be in the buffer although the call failed.
    const RefusedCase refused[] = {
        {"  12345678901234567890 ", "12345678901234567890", 132},  // 20 characters
        {" ORDER-00000000000000000+  ", "ORDER-00000000000000000+", 144},
        {"   ", "", 132},
    };
    for (const RefusedCase& c : refused) {
        // The exports write into the reference, so they cannot be given the string literals of the
        // table. Card and point reversal get separate copies, otherwise the second call would see
        // a text already trimmed by the first.
        char card[40], point[40];
        std::strcpy(card, c.reference);
        std::strcpy(point, c.reference);
        Outputs o;
        EXPECT_EQ(Qel_CCReversal(Key(), "127.0.0.1", Port(), kMid, kTid, "003", card, "5",
                                 o.ApprovedCode, o.ResponseText, o.ResponseCode),
                  c.result)
            << c.reference;
        EXPECT_STREQ(card, c.trimmed);
        // The point reversal takes its reference after the response buffers, not before the
        // transaction code as the card reversal does, but must give the same result for it.
        EXPECT_EQ(Qel_PointReversal(Key(), "127.0.0.1", Port(), kMid, kTid, "PNTV", "004", "",
                                    o.ApprovedCode, o.ResponseText, o.ResponseCode, point, o.Point,
                                    o.PointTL),
                  c.result)
            << c.reference;
        EXPECT_STREQ(point, c.trimmed);
    }

    Outputs used;
    EXPECT_EQ(Points("PNTU", "100", used), 100);
    char byKey[40];
    // Only the padded copy is handed over, so used.hostlogkey stays as the text to compare with.
    // The comparison also shows that an approved point reversal leaves its reference filled.
    std::snprintf(byKey, sizeof byKey, " %s  ", used.hostlogkey);
    Outputs pr;
    EXPECT_EQ(
        Qel_Reversal3(Key(), "127.0.0.1", Port(), kMid, kTid, "PNTV", "004", "", pr.ApprovedCode,
                      pr.ResponseText, pr.ResponseCode, byKey, pr.Point, pr.PointTL),
        100);
    EXPECT_STREQ(pr.ApprovedCode, "1") << pr.ResponseText;
    EXPECT_STREQ(byKey, used.hostlogkey);
}

// A text taken from an answer ends at the frame's ETX: a host text shorter
// than its field brings neither the ETX nor the LRC along.
TEST_P(CardExports, AnswerTextsEndAtTheFramesEnd) {
    constexpr char kBareTextCard[] = "4938410000008011";  // STX, a short text, ETX, LRC
    Outputs card;
    const std::string orderid = NextOrderId();
    EXPECT_EQ(
        Qel_CCTransaction(Key(), "127.0.0.1", Port(), kMid, kTid, kBareTextCard, kExpiry, "1500",
                          "TL", card.authcode, "5", kCvc, "0", orderid.c_str(), card.ApprovedCode,
                          card.ResponseText, card.ResponseCode, card.hostlogkey, "001", "00",
                          "000000", card.InstNumber, card.InstAmount, nullptr, nullptr, nullptr,
                          nullptr, card.Point, card.PointTL, card.TPPoint, card.TPPointTL),
        100);
    EXPECT_STREQ(card.ApprovedCode, "0");
    // The text keeps its leading figures, and the same four, "0077", are also delivered as
    // ResponseCode.
    EXPECT_STREQ(card.ResponseText, "0077 HOST IS CLOSED FOR THE DAY");
    EXPECT_STREQ(card.ResponseCode, "0077");

    Outputs point;
    // Called directly because Points() always sends the approved card, and this answer depends on
    // the card number.
    EXPECT_EQ(Qel_PointTransaction(Key(), "127.0.0.1", Port(), kMid, kTid, "PNTI", kBareTextCard,
                                   kExpiry, "0", "TL", "", point.ApprovedCode, point.ResponseText,
                                   point.ResponseCode, point.hostlogkey, "004", point.Point,
                                   point.PointTL, point.TPPoint, point.TPPointTL),
              100);
    EXPECT_STREQ(point.ApprovedCode, "0");
    // A declined point text whose leading figure is not zero starts at 16.
    EXPECT_STREQ(point.ResponseText, "OSED FOR THE DAY");
}

TEST_P(CardExports, ExtendedAndCampaignExportsFillTheirOwnOutputs) {
    Outputs koi;
    std::strcpy(koi.message[1], "");  // an empty buffer is not wanted
    const std::string orderid = NextOrderId();
    const int result = Qel_CCExTransaction_KOI(
        Key(), "127.0.0.1", Port(), kMid, kTid, kCampaignCard, kExpiry, "1500", "TL", koi.authcode,
        "5", kCvc, "0", orderid.c_str(), "", koi.ApprovedCode, koi.ResponseText, koi.ResponseCode,
        koi.hostlogkey, "005", "00", "000000", koi.InstNumber, koi.InstAmount, koi.extReply,
        koi.message[0], koi.message[1], koi.message[2], koi.message[3], koi.Point, koi.PointTL,
        koi.TPPoint, koi.TPPointTL, nullptr, nullptr, nullptr, nullptr, nullptr);
    ExpectApproved(result, koi);
    EXPECT_NE(std::string(koi.message[0]).find("WEEKEND OFFER"), std::string::npos);
    EXPECT_STREQ(koi.message[1], "") << "not wanted, not written";
    EXPECT_STREQ(koi.message[2], "wanted") << "the host sent no block 3";
    EXPECT_NE(std::string(koi.message[3]).find("DOUBLE POINTS"), std::string::npos);

    Outputs plainKoi;
    const std::string orderid2 = NextOrderId();
    ExpectApproved(
        Qel_CCTransaction_KOI(
            Key(), "127.0.0.1", Port(), kMid, kTid, kCampaignCard, kExpiry, "1500", "TL",
            plainKoi.authcode, "5", kCvc, "0", orderid2.c_str(), "1", plainKoi.ApprovedCode,
            plainKoi.ResponseText, plainKoi.ResponseCode, plainKoi.hostlogkey, "006", "00",
            "000000", plainKoi.InstNumber, plainKoi.InstAmount, plainKoi.message[0],
            plainKoi.message[1], plainKoi.message[2], plainKoi.message[3], plainKoi.Point,
            plainKoi.PointTL, plainKoi.TPPoint, plainKoi.TPPointTL),
        plainKoi);
    EXPECT_NE(std::string(plainKoi.message[0]).find("WEEKEND OFFER"), std::string::npos);

    // The extended export draws its own sequence number and never reads 28-31.
    Outputs ex;
    const std::string orderid3 = NextOrderId();
    ExpectApproved(
        Qel_CCExTransaction(Key(), "127.0.0.1", Port(), kMid, kTid, "5", kApprovedCard, kExpiry,
                            "REF-1", kCvc, "1500", "TL", ex.authcode, ex.hostlogkey, "0",
                            orderid3.c_str(), "00", "000000", ex.ApprovedCode, ex.ResponseText,
                            ex.ResponseCode, ex.InstNumber, ex.InstAmount, ex.Point, ex.PointTL,
                            ex.TPPoint, ex.TPPointTL, nullptr, nullptr, nullptr, nullptr),
        ex);
}

TEST_P(CardExports, PointsAreUsedReturnedAndReversed) {
    Outputs before;
    EXPECT_EQ(Points("PNTI", "0", before), 100);
    EXPECT_STREQ(before.ApprovedCode, "1") << before.ResponseText;

    Outputs usage;
    EXPECT_EQ(Points("PNTU", "300", usage), 100);
    EXPECT_STREQ(usage.ApprovedCode, "1") << usage.ResponseText;
    Outputs after;
    EXPECT_EQ(Points("PNTI", "0", after), 100);
    EXPECT_STRNE(after.Point, before.Point) << "the usage lowered the balance";

    Outputs ret;
    EXPECT_EQ(Qel_PointReturn(Key(), "127.0.0.1", Port(), kMid, kTid, "007", usage.hostlogkey,
                              "300", "TL", ret.ApprovedCode, ret.ResponseText, ret.ResponseCode,
                              ret.Point, ret.PointTL, ret.TPPoint, ret.TPPointTL),
              100);
    EXPECT_STREQ(ret.ApprovedCode, "1") << ret.ResponseText;
    EXPECT_STREQ(usage.hostlogkey, "") << "an approved point return clears the host log key";
    Outputs restored;
    EXPECT_EQ(Points("PNTI", "0", restored), 100);
    EXPECT_STREQ(restored.Point, before.Point) << "the return gave the points back";

    using Reversal = decltype(&Qel_PointReversal);
    for (Reversal reverse : {&Qel_PointReversal, &Qel_Reversal3}) {
        Outputs used;
        EXPECT_EQ(Points("PNTU", "100", used), 100);
        Outputs r;
        EXPECT_EQ(
            reverse(Key(), "127.0.0.1", Port(), kMid, kTid, "PNTV", "004", nullptr, r.ApprovedCode,
                    r.ResponseText, r.ResponseCode, used.hostlogkey, r.Point, r.PointTL),
            100);
        EXPECT_STREQ(r.ApprovedCode, "1") << r.ResponseText;
    }
}

TEST_P(CardExports, ManyCallsAtOnceRunIndependently) {
    constexpr int kCalls = 8;
    std::vector<Outputs> outputs(kCalls);
    std::vector<std::string> orders;
    for (int i = 0; i < kCalls; ++i) orders.push_back(NextOrderId());
    std::vector<int> results(kCalls, 0);
    std::vector<std::thread> calls;
    for (int i = 0; i < kCalls; ++i) {
        calls.emplace_back([&, i] {
            Outputs& o = outputs[static_cast<size_t>(i)];
            results[static_cast<size_t>(i)] = Qel_CCTransaction(
                Key(), "127.0.0.1", Port(), kMid, kTid, kApprovedCard, kExpiry, "1000", "TL",
                o.authcode, "5", kCvc, "0", orders[static_cast<size_t>(i)].c_str(), o.ApprovedCode,
                o.ResponseText, o.ResponseCode, o.hostlogkey, "010", "00", "000000", o.InstNumber,
                o.InstAmount, nullptr, nullptr, nullptr, nullptr, o.Point, o.PointTL, o.TPPoint,
                o.TPPointTL);
        });
    }
    for (std::thread& t : calls) t.join();
    for (int i = 0; i < kCalls; ++i) {
        ExpectApproved(results[static_cast<size_t>(i)], outputs[static_cast<size_t>(i)]);
        for (int j = 0; j < i; ++j)
            EXPECT_STRNE(outputs[static_cast<size_t>(i)].hostlogkey,
                         outputs[static_cast<size_t>(j)].hostlogkey);
    }
}

// Bool() yields false and true, so each TEST_P above runs once per mode.
INSTANTIATE_TEST_SUITE_P(Modes, CardExports, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             // Gives readable test names such as
                             // Modes/CardExports.PointsAreUsedReturnedAndReversed/Plain in place
                             // of a bare index.
                             return std::string(info.param ? "Envelope" : "Plain");
                         });

// Input checks end the call before the network: the port refuses, so a call
// that went out would end with 113 instead.
struct InputCase {
    const char* name;
    // The argument that elsewhere carries Key(): an address in dotted form or a key list.
    const char* ownip;
    const char* amount;
    const char* card;
    int result;
    // "-" is the marker of Outputs and means that the call did not touch the field.
    const char* approved;  // ApprovedCode afterwards
};

TEST(CardExportInputs, FailBeforeAnythingIsSent) {
    const std::string refusing = RefusingPort();
    const InputCase cases[] = {
        {"null amount leaves ApprovedCode alone", kPlainKey, nullptr, kApprovedCard, 137, "-"},
        {"amount of 13 digits is refused, not cut", kPlainKey, "0000000001500", kApprovedCard, 137,
         "0"},
        {"empty key text", "", "1500", kApprovedCard, 141, "0"},
        {"null key text", nullptr, "1500", kApprovedCard, 141, "0"},
        {"address part above 255", "10.0.0.256", "1500", kApprovedCard, 141, "0"},
        {"1111 has no dot", "1111", "1500", kApprovedCard, 141, "0"},
        {"three groups pass the check but not the cipher", "1.2.3", "1500", kApprovedCard, 105,
         "0"},
        {"short card number", kPlainKey, "1500", "493841000000", 131, "0"},
    };
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.name);
        Outputs o;
        const std::string orderid = NextOrderId();
        EXPECT_EQ(
            Qel_CCTransaction(c.ownip, "127.0.0.1", refusing.c_str(), kMid, kTid, c.card, kExpiry,
                              c.amount, "TL", o.authcode, "5", kCvc, "0", orderid.c_str(),
                              o.ApprovedCode, o.ResponseText, o.ResponseCode, o.hostlogkey, "001",
                              "00", "000000", o.InstNumber, o.InstAmount, nullptr, nullptr, nullptr,
                              nullptr, o.Point, o.PointTL, o.TPPoint, o.TPPointTL),
            c.result);
        EXPECT_STREQ(o.ApprovedCode, c.approved);
        EXPECT_STREQ(o.ResponseText, "untouched");
    }

    // A reversal of codes 3 and 4 has no reversal code of its own.
    for (const char* trancode : {"3", "4"}) {
        Outputs o;
        char reference[] = "000000000012345678";
        EXPECT_EQ(
            Qel_CCReversal(kPlainKey, "127.0.0.1", refusing.c_str(), kMid, kTid, "001", reference,
                           trancode, o.ApprovedCode, o.ResponseText, o.ResponseCode),
            184)
            << trancode;
    }
}

// The result is 0, not the 100 of a completed exchange. The null pointers would make the test
// crash if the function used them, and the unchanged buffer shows that it writes nothing there.
TEST(CardExportInputs, ReturnDoesNothing) {
    char buffer[4] = "abc";
    EXPECT_EQ(Qel_Return(buffer, buffer, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              0);
    EXPECT_STREQ(buffer, "abc");
}

// The envelope names the merchant in packed BCD, where "03" is the byte of
// the frame's ETX: the answer of such a merchant opens with its own key.
TEST(CardExportEnvelope, AMerchantIdWithTheETXByteIsAnsweredInItsEnvelope) {
    for (const char* mid : {"0300000000", "1203034503"}) {
        SCOPED_TRACE(mid);
        PoshostProcess host(
            std::vector<std::string>{"--envelope-key", std::string(mid) + "=" + MerchantKeyList()});
        ASSERT_TRUE(host.Running()) << host.Output();
        Outputs o;
        const std::string orderid = NextOrderId();
        EXPECT_EQ(Qel_CCTransaction(MerchantKeyList().c_str(), "127.0.0.1", host.Port(), mid, kTid,
                                    kApprovedCard, kExpiry, "1500", "TL", o.authcode, "5", kCvc,
                                    "0", orderid.c_str(), o.ApprovedCode, o.ResponseText,
                                    o.ResponseCode, o.hostlogkey, "001", "00", "000000",
                                    o.InstNumber, o.InstAmount, nullptr, nullptr, nullptr, nullptr,
                                    o.Point, o.PointTL, o.TPPoint, o.TPPointTL),
                  100);
        EXPECT_STREQ(o.ApprovedCode, "1") << o.ResponseText;
    }
}

TEST(CardExportNames, PairedNamesAreOneFunctionInTheSharedLibrary) {
    // RTLD_NOW resolves all symbols while loading, so an unresolved one fails here with a dlerror
    // text. The names are then looked up through this handle, in the shared library itself and not
    // in the test program.
    void* library = dlopen(POSCOMM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    // Must be checked apart from the equality, because two missing names would both give null and
    // compare equal.
    EXPECT_NE(dlsym(library, "Qel_CCReversal"), nullptr);
    EXPECT_EQ(dlsym(library, "Qel_CCReversal"), dlsym(library, "Qel_Reversal2"));
    EXPECT_NE(dlsym(library, "Qel_PointReversal"), nullptr);
    EXPECT_EQ(dlsym(library, "Qel_PointReversal"), dlsym(library, "Qel_Reversal3"));
    // Guards against all the names leading to one and the same function, which the two equalities
    // alone would accept.
    EXPECT_NE(dlsym(library, "Qel_CCReversal"), dlsym(library, "Qel_PointReversal"));
    // The addresses were only compared and never called, so nothing needs the library after this
    // point.
    dlclose(library);
}

}  // namespace
