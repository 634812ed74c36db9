// The automation class against a recording stand-in for poscomm: what every
// method hands to which export, and what it makes of the buffers that come
// back. The stand-in is the library file that POSAUTO_POSCOMM names.
#include <gtest/gtest.h>

#include <any>
#include <cstdlib>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "posauto/qel_tarvix_class.h"
#include "recording_poscomm.h"

namespace poscomm {
namespace {

using namespace std::string_literals;

// Declared before the argument tables below because namespace-scope objects in one source file are
// initialised in order of definition, and those tables and the later cases are built from these
// texts.
const std::string kCard = "4000000000000002";
const std::string kOrder = "ORDER-000000000000000001";
const char* const kRandom = "<random>";  // three digits, 001 to 999

// The campaign accessors take their index by reference, as the server's do.
std::string CampMessage(const QELTarvixClass& object, short index) {
    // The accessor takes a non-const short&, which a literal such as 1 can't bind to. The by-value
    // parameter supplies a named variable for it, so the tests can write the index directly.
    return object.GetCampMessage(index);
}
std::string CampCode(const QELTarvixClass& object, short index) {
    return object.GetCampCode(index);
}

// A run of n spaces is how an answer field looks when it goes out unfilled. B(18) therefore checks
// both that the field was blank before the call and that it was exactly 18 characters wide.
std::string B(size_t n) {
    return std::string(n, ' ');
}

// GoogleTest builds a new fixture for each test, so the object starts fresh every time. The
// recorder's reply and the bound exports belong to the process, so the reply is reset in SetUp and
// the library path is set before the first method runs.
class ClassMapping : public testing::Test {
  protected:
    // The final 1 overwrites a value already in the environment. This has to come before the first
    // method call, since the exports are looked up then and the addresses are kept for the rest of
    // the process.
    static void SetUpTestSuite() { setenv("POSAUTO_POSCOMM", RECORDER_PATH, 1); }

    void SetUp() override {
        Recorder_SetReply(nullptr);
        // The surrounding spaces are deliberate: the expected heads contain them too, so a setting
        // has to go out exactly as it was given, while answer fields are trimmed when read.
        object.SetHostIP(" 10.1.2.3 ");
        // This text lands at position 1 of the card and point exports but at position 2 of the VFT
        // and KOI exports. It differs from the host address so that a swap shows up.
        object.SetOwnIP("192.168.1.10");
        object.SetPort("3333");
        object.SetMid("1234567890");
        object.SetTid("12345678");
        object.SetKOICode("4");
    }

    void Reply(RecorderReply reply) { Recorder_SetReply(&reply); }

    QELTarvixClass object;
};

// Compares the latest recorded call with a full argument list. A failed ASSERT leaves only this
// helper, not the calling test, so a loop over several methods still goes on to the next one.
void ExpectArguments(const std::string& method, const std::string& exportName,
                     const std::vector<std::string>& expected) {
    const RecordedCall& call = *Recorder_LastCall();
    ASSERT_EQ(call.exportName, exportName) << method;
    // The count has to match before the loop, because the loop indexes the recorded arguments by
    // the expected size.
    ASSERT_EQ(call.arguments.size(), expected.size()) << method;
    for (size_t i = 0; i < expected.size(); ++i) {
        // The marker stands for a value that changes from call to call, so only its form is
        // checked: 007 passes, while 7, 000 and 1234 fail. Messages print i + 1, because positions
        // are counted from 1 as in the replies.
        if (expected[i] == kRandom) {
            const std::string& n = call.arguments[i];
            EXPECT_TRUE(n.size() == 3 && n.find_first_not_of("0123456789") == std::string::npos &&
                        n != "000")
                << method << " position " << i + 1 << ": '" << n << "'";
        } else {
            EXPECT_EQ(call.arguments[i], expected[i]) << method << " position " << i + 1;
        }
    }
}

struct MappingCase {
    const char* method;
    // A std::function rather than a plain function pointer, since several cases capture a key that
    // is local to the test. The captures are by reference, so the table must not outlive that key.
    std::function<std::string(QELTarvixClass&)> run;
    const char* exportName;
    std::vector<std::string> expected;
};

// Settings at positions 1-5: card and point exports take the key text first,
// the VFT and KOI exports the host address first.
const std::vector<std::string> kCardHead = {"192.168.1.10", " 10.1.2.3 ", "3333", "1234567890",
                                            "12345678"};
const std::vector<std::string> kInquiryHead = {" 10.1.2.3 ", "192.168.1.10", "3333", "1234567890",
                                               "12345678"};

// The head is taken by value, so the shared constants stay unchanged and calls can be nested to
// put a middle part between a head and a tail.
std::vector<std::string> Join(std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

std::vector<std::string> CardKOI(const std::string& trancode) {
    return Join(kCardHead,
                {kCard, "3012", "1500", "TL",   B(6),   trancode, "123", "03",     kOrder,
                 "4",   "0",    B(150), B(5),   B(18),  kRandom,  "00",  "000000", B(2),
                 B(12), B(120), B(120), B(120), B(120), B(9),     B(12), B(9),     B(12)});
}

// The last 12 arguments, common to both VFT exports. They start at position 19 in
// Qel_VFTTransaction_KOI, which has 13 values after the settings, and at 18 in Qel_VFTTransaction,
// which has 12. The same answer field is thus one position lower in the second export.
const std::vector<std::string> kVFTTail = {"0",   B(2),  B(12), B(9), B(12), B(9),
                                           B(12), B(12), B(6),  B(4), B(5),  B(150)};

TEST_F(ClassMapping, EveryMethodFillsItsExportsArgumentsInOrder) {
    const std::string kKey18 = "123456789012345678";
    const MappingCase cases[] = {
        {"DoAuthTran (defaults)",
         [](QELTarvixClass& o) {
             return o.DoAuthTran(kCard, "3012", "123", kOrder, "1500", "TL", "03");
         },
         "Qel_CCTransaction_KOI", CardKOI("0")},
        {"DoSaleTran (defaults)",
         [](QELTarvixClass& o) {
             return o.DoSaleTran(kCard, "3012", "123", kOrder, "1500", "TL", "03");
         },
         "Qel_CCTransaction_KOI", CardKOI("5")},
        {"DoSaleTran (points)",
         [](QELTarvixClass& o) {
             return o.DoSaleTran(kCard, "3012", "123", kOrder, "1500", "TL", "03", "02", "000000");
         },
         "Qel_CCTransaction_KOI",
         Join(kCardHead, {kCard, "3012", "1500", "TL",   B(6),   "5",     "123", "03",     kOrder,
                          "4",   "0",    B(150), B(5),   B(18),  kRandom, "02",  "000000", B(2),
                          B(12), B(120), B(120), B(120), B(120), B(9),    B(12), B(9),     B(12)})},
        {"DoCaptTran",
         [&](QELTarvixClass& o) { return o.DoCaptTran(kKey18, "AB12CD", "1500", "YT", "00"); },
         "Qel_CCTransaction_KOI",
         Join(kCardHead,
              {"",    "",     "1500", "YT",   "AB12CD", "1",     "",    "00",     "",
               "4",   "0",    B(150), B(5),   kKey18,   kRandom, "00",  "000000", B(2),
               B(12), B(120), B(120), B(120), B(120),   B(9),    B(12), B(9),     B(12)})},
        {"DoAuthReverseTran",
         [&](QELTarvixClass& o) { return o.DoAuthReverseTran(kKey18, "AB12CD"); }, "Qel_CCReversal",
         Join(kCardHead, {kRandom, kKey18, "0", "0", B(150), B(5)})},
        {"DoSaleReverseTran",
         [&](QELTarvixClass& o) { return o.DoSaleReverseTran(kKey18, "AB12CD"); }, "Qel_CCReversal",
         Join(kCardHead, {kRandom, kKey18, "0", "0", B(150), B(5)})},
        {"DoCaptReverseTran",
         [&](QELTarvixClass& o) { return o.DoCaptReverseTran(kKey18, "AB12CD"); }, "Qel_CCReversal",
         Join(kCardHead, {kRandom, kKey18, "1", "0", B(150), B(5)})},
        {"DoReturnReverseTran",
         [&](QELTarvixClass& o) { return o.DoReturnReverseTran(kKey18, "AB12CD"); },
         "Qel_CCReversal", Join(kCardHead, {kRandom, kKey18, "0", "0", B(150), B(5)})},
        {"DoReturnTran",
         [&](QELTarvixClass& o) { return o.DoReturnTran(kKey18, "AB12CD", "700", "TL"); },
         "Qel_CCTransaction",
         Join(kCardHead, {"",  "",     "700", "TL",   "AB12CD", "2",   "",       "00", "",
                          "0", B(150), B(5),  kKey18, kRandom,  "00",  "000000", B(2), B(12),
                          "",  "",     "",    "",     B(9),     B(12), B(9),     B(12)})},
        {"DoPointUsageTran",
         [](QELTarvixClass& o) { return o.DoPointUsageTran(kCard, "3012", kOrder, "250", "TL"); },
         "Qel_PointTransaction",
         Join(kCardHead, {"PNTU", kCard, "3012", "250", "TL", kOrder, "0", B(150), B(5), B(18),
                          kRandom, B(9), B(12), B(9), B(12)})},
        {"DoPointInquiryTran",
         [](QELTarvixClass& o) { return o.DoPointInquiryTran(kCard, "3012"); },
         "Qel_PointTransaction",
         Join(kCardHead, {"PNTI", kCard, "3012", "", "", "", "0", B(150), B(5), B(18), kRandom,
                          B(9), B(12), B(9), B(12)})},
        {"DoPointReverseTran", [&](QELTarvixClass& o) { return o.DoPointReverseTran(kKey18); },
         "Qel_PointReversal",
         Join(kCardHead, {"PNTV", kRandom, "", "0", B(150), B(5), kKey18, B(9), B(12)})},
        {"DoVFTInquiry",
         [](QELTarvixClass& o) { return o.DoVFTInquiry(kCard, "90000", "06", "VF01"); },
         "Qel_VFTTransaction_KOI",
         Join(Join(kInquiryHead, {"3", kCard, "", "", "", "VF01", "90000", "", "06", B(120), B(120),
                                  B(120), B(120)}),
              kVFTTail)},
        {"DoVFTSale",
         [](QELTarvixClass&
                o) { return o.DoVFTSale(kCard, "3012", "123", kOrder, "90000", "TL", "06", "VF01"); },
         "Qel_VFTTransaction_KOI",
         Join(Join(kInquiryHead, {"0", kCard, "3012", "123", "", "VF01", "90000", "TL", "06",
                                  kOrder, "4", B(18), B(6)}),
              kVFTTail)},
        {"DoVFTSaleReverse",
         [&](QELTarvixClass& o) { return o.DoVFTSaleReverse(kKey18, "AB12CD"); },
         "Qel_VFTTransaction",
         Join(Join(kInquiryHead, {"1", "", "", "", "", "", "", "", "", "", kKey18, "AB12CD"}),
              kVFTTail)},
        {"DoKOIInquiryTran", [](QELTarvixClass& o) { return o.DoKOIInquiryTran(kCard); },
         "Qel_KOIInquiryTransaction",
         Join(kInquiryHead, {kCard, "0", "", B(130), B(130), B(130), B(130), B(130), B(130), B(130),
                             B(130), B(130), B(130), B(5), B(150)})},
    };
    for (const MappingCase& c : cases) {
        EXPECT_EQ(c.run(object), "100") << c.method;
        ExpectArguments(c.method, c.exportName, c.expected);
    }
}

TEST(ClassDefaults, ANewObjectSendsItsDefaultsAndEmptyMerchantAndTerminal) {
    setenv("POSAUTO_POSCOMM", RECORDER_PATH, 1);
    Recorder_SetReply(nullptr);
    QELTarvixClass object;
    object.DoPointInquiryTran(kCard, "3012");
    const RecordedCall& call = *Recorder_LastCall();
    ASSERT_EQ(call.arguments.size(), 20u);
    EXPECT_EQ(call.arguments[0], "127.0.0.1");
    EXPECT_EQ(call.arguments[1], "127.0.0.1");
    EXPECT_EQ(call.arguments[2], "2222");
    EXPECT_EQ(call.arguments[3], "");
    EXPECT_EQ(call.arguments[4], "");
    object.DoAuthTran(kCard, "3012", "123", kOrder, "1500", "TL", "00");
    EXPECT_EQ(Recorder_LastCall()->arguments[14], "") << "KOI code of a new object";
}

// No library path is needed, as only accessors are called. The const object also shows at compile
// time that they can be used on one.
TEST(ClassDefaults, ANewObjectReadsApprovedCodeZeroAndEmptyFields) {
    const QELTarvixClass object;
    EXPECT_EQ(object.GetApprovedCode(), "0");
    const std::vector<std::string> rest = {
        object.GetInstNumber(),   object.GetInstAmount(),  object.GetPoint(),
        object.GetPointTL(),      object.GetTPPoint(),     object.GetTPPointTL(),
        object.GetAuthcode(),     object.GetHostlogkey(),  object.GetVFTAmount(),
        object.GetVFTRate(),      object.GetVFTDayCount(), object.GetCampMessageCount(),
        object.GetResponseCode(), object.GetResponseText()};
    for (const std::string& value : rest) EXPECT_EQ(value, "");
    // Covers both sides of the ten table rows: -2 to 0 and 11 to 12 must give an empty text
    // instead of reading outside the table, and 1 to 10 are still unfilled.
    for (short index = -2; index <= 12; ++index) {
        EXPECT_EQ(object.GetCampMessage(index), "") << index;
        EXPECT_EQ(object.GetCampCode(index), "") << index;
    }
}

// The members take and give what the server's members do: texts by value,
// the campaign index by reference in and out (and left as it was), and an
// empty result from every Set member.
static_assert(std::is_same_v<decltype(&QELTarvixClass::GetCampMessage),
                             std::string (QELTarvixClass::*)(short&) const>);
static_assert(std::is_same_v<decltype(&QELTarvixClass::GetCampCode),
                             std::string (QELTarvixClass::*)(short&) const>);

TEST(ClassDefaults, SetMembersGiveAnEmptyResultAndTheIndexComesBackUnchanged) {
    QELTarvixClass object;
    using Set = std::any (QELTarvixClass::*)(const std::string&);
    for (Set set :
         {&QELTarvixClass::SetHostIP, &QELTarvixClass::SetOwnIP, &QELTarvixClass::SetPort,
          &QELTarvixClass::SetMid, &QELTarvixClass::SetTid, &QELTarvixClass::SetKOICode}) {
        EXPECT_FALSE((object.*set)("x").has_value());
    }
    short index = 3;
    EXPECT_EQ(object.GetCampMessage(index), "");
    EXPECT_EQ(object.GetCampCode(index), "");
    EXPECT_EQ(index, 3);
}

// Pairs an accessor with the text it should give, so that one call can check many fields and a
// failure names the field.
struct Read {
    const char* name;
    std::string (QELTarvixClass::*get)() const;
    std::string value;
};

void ExpectReads(const std::string& method, const QELTarvixClass& object,
                 const std::vector<Read>& reads) {
    for (const Read& r : reads) EXPECT_EQ((object.*r.get)(), r.value) << method << ": " << r.name;
}

using Q = QELTarvixClass;

TEST_F(ClassMapping, ACardAnswerComesBackIntoTheAccessors) {
    const std::string key = "123456789012345678";
    Reply({100,
           {{10, "AB12CD\0"s},
            {16, "1\0"s},
            {17, "APPROVED  BY HOST\0"s},
            {18, "00\0"s},
            {19, key + "\0"s},
            {23, "03\0"s},
            {24, "000000000500\0"s},
            {29, "000000123\0"s},
            {30, "000000001.23"s},
            {31, " 77 \0xx"s},
            {32,
             "\0"
             "000000999999"s}}});
    EXPECT_EQ(object.DoSaleTran(kCard, "3012", "123", kOrder, "1500", "TL", "03"), "100");
    ExpectReads("DoSaleTran", object,
                {{"Authcode", &Q::GetAuthcode, "AB12CD"},
                 {"ApprovedCode", &Q::GetApprovedCode, "1"},
                 {"ResponseText", &Q::GetResponseText, "APPROVED  BY HOST"},
                 {"ResponseCode", &Q::GetResponseCode, "00"},
                 {"Hostlogkey", &Q::GetHostlogkey, key},
                 {"InstNumber", &Q::GetInstNumber, "03"},
                 {"InstAmount", &Q::GetInstAmount, "000000000500"},
                 {"Point", &Q::GetPoint, "000000123"},
                 {"PointTL", &Q::GetPointTL, "000000001.23"},
                 {"TPPoint", &Q::GetTPPoint, "77"},
                 {"TPPointTL", &Q::GetTPPointTL, ""}});
}

TEST_F(ClassMapping, PointInquiryAndReversalReadTheBalanceAsTPPoint) {
    Reply({100, {{17, "000000040\0"s}, {18, "000000000.40"s}, {19, "111111111"s}, {20, "2\0"s}}});
    object.DoPointInquiryTran(kCard, "3012");
    ExpectReads("DoPointInquiryTran", object,
                {{"Point", &Q::GetPoint, ""},
                 {"PointTL", &Q::GetPointTL, ""},
                 {"TPPoint", &Q::GetTPPoint, "000000040"},
                 {"TPPointTL", &Q::GetTPPointTL, "000000000.40"}});

    Reply({100, {{13, "000000050\0"s}, {14, "000000000.50"s}}});
    object.DoPointReverseTran("123456789012345678XYZ");
    ExpectReads("DoPointReverseTran", object,
                {{"Point", &Q::GetPoint, ""},
                 {"PointTL", &Q::GetPointTL, ""},
                 {"TPPoint", &Q::GetTPPoint, "000000050"},
                 {"TPPointTL", &Q::GetTPPointTL, "000000000.50"},
                 {"Hostlogkey", &Q::GetHostlogkey, "123456789012345678"}});
}

TEST_F(ClassMapping, ReversalsKeepTheHostlogkeyBufferAndTheAuthcodeArgument) {
    // A 24-character order identifier in place of the host log key goes out
    // whole; the first 18 characters of the buffer are kept.
    object.DoAuthReverseTran(kOrder, "ABCDEFGH");
    // Index 6 is position 7, the host log key of Qel_CCReversal. The cut to 18 characters applies
    // to what the object keeps and not to what is sent.
    EXPECT_EQ(Recorder_LastCall()->arguments[6], kOrder);
    ExpectReads("DoAuthReverseTran", object,
                {{"Hostlogkey", &Q::GetHostlogkey, kOrder.substr(0, 18)},
                 {"Authcode", &Q::GetAuthcode, "ABCDEF"}});

    // Now the library writes 18 digits and a NUL over the 24-character order text, and the new
    // digits must win over the argument. The authcode has no position in this export, so it can
    // only come from the method's own argument: "ABCDEFGH" was cut to six characters above, and
    // "A" stays as it is.
    Reply({100, {{7, "999999999999999999\0"s}}});
    object.DoCaptReverseTran(kOrder, "A");
    ExpectReads("DoCaptReverseTran", object,
                {{"Hostlogkey", &Q::GetHostlogkey, "999999999999999999"},
                 {"Authcode", &Q::GetAuthcode, "A"}});
}

TEST_F(ClassMapping, CaptureReturnAndVFTReversalKeepWhatTheLibraryWroteBack) {
    // Both fields go out filled and are overwritten in place, so the accessors must give the new
    // texts and not the ones passed in.
    Reply({100, {{10, "NEW001\0"s}, {19, "222222222222222222"s}}});
    object.DoCaptTran("111111111111111111", "OLD001", "1500", "TL", "00");
    ExpectReads("DoCaptTran", object,
                {{"Authcode", &Q::GetAuthcode, "NEW001"},
                 {"Hostlogkey", &Q::GetHostlogkey, "222222222222222222"}});

    // The host log key is at position 18 here, not 19, because Qel_CCTransaction takes no KOI
    // code. A lone NUL must clear the key that was passed in.
    Reply({100, {{10, "RET001\0"s}, {18, "\0"s}}});
    object.DoReturnTran("111111111111111111", "OLD001", "1500", "TL");
    ExpectReads("DoReturnTran", object,
                {{"Authcode", &Q::GetAuthcode, "RET001"}, {"Hostlogkey", &Q::GetHostlogkey, ""}});

    // Positions follow the shorter Qel_VFTTransaction list: key and authcode at 16 and 17, then
    // amount, rate and day count at 25 to 27. Apart from the key, the texts fill their fields
    // completely and carry no NUL, so reading has to stop at the field width.
    Reply({100,
           {{16, "333333333333333333\0"s},
            {17, "VFT001"s},
            {25, "000000090000"s},
            {26, "001.50"s},
            {27, "0030"s}}});
    object.DoVFTSaleReverse("111111111111111111", "OLD001");
    ExpectReads("DoVFTSaleReverse", object,
                {{"Authcode", &Q::GetAuthcode, "VFT001"},
                 {"Hostlogkey", &Q::GetHostlogkey, "333333333333333333"},
                 {"VFTAmount", &Q::GetVFTAmount, "000000090000"},
                 {"VFTRate", &Q::GetVFTRate, "001.50"},
                 {"VFTDayCount", &Q::GetVFTDayCount, "0030"}});
}

TEST_F(ClassMapping, LongResponseTextsAreCutToTheFieldWidth) {
    // The VFT and KOI exports may fill 2045 characters of ResponseText.
    std::string text(2045, 'T');
    text.replace(0, 5, "FIRST");
    Reply({100, {{30, text + "\0"s}}});
    object.DoVFTSale(kCard, "3012", "123", kOrder, "90000", "TL", "06", "VF01");
    EXPECT_EQ(object.GetResponseText(), text.substr(0, 150));
}

TEST_F(ClassMapping, KOIInquiryFillsTheCampaignTableAndOnlyItChangesIt) {
    const std::string message1 = " first campaign" + std::string(104, ' ');  // 119 characters
    std::string full(119, 'M');
    full[118] = 'Z';
    Reply(
        {100,
         {{8, "3\0"s}, {9, "5" + message1 + "\0"s}, {10, "7" + full + "\0"s}, {11, "\0garbage"s}}});
    EXPECT_EQ(object.DoKOIInquiryTran(kCard), "100");
    EXPECT_EQ(object.GetCampMessageCount(), "3");
    EXPECT_EQ(CampCode(object, 1), "5");
    EXPECT_EQ(CampMessage(object, 1), "first campaign");
    EXPECT_EQ(CampCode(object, 2), "7");
    EXPECT_EQ(CampMessage(object, 2), full);
    // Code and message are cut apart by position; a NUL code hides nothing else.
    EXPECT_EQ(CampCode(object, 3), "");
    EXPECT_EQ(CampMessage(object, 3), "garbage");
    EXPECT_EQ(CampMessage(object, 4), "");
    EXPECT_EQ(CampMessage(object, 10), "");
    EXPECT_EQ(CampMessage(object, 11), "");
    EXPECT_EQ(object.GetApprovedCode(), "0");

    Reply({100, {{16, "1\0"s}}});
    object.DoSaleTran(kCard, "3012", "123", kOrder, "1500", "TL", "00");
    EXPECT_EQ(object.GetCampMessageCount(), "3");
    EXPECT_EQ(CampCode(object, 1), "5");
    EXPECT_EQ(CampMessage(object, 2), full);

    // The next inquiry sends the count it holds and blanks the table first.
    Reply({100, {}});
    object.DoKOIInquiryTran(kCard);
    EXPECT_EQ(Recorder_LastCall()->arguments[7], "3");
    EXPECT_EQ(CampCode(object, 1), "");
    EXPECT_EQ(CampMessage(object, 2), "");
}

TEST_F(ClassMapping, AnswerFieldsAreClearedAtTheStartOfEveryMethod) {
    Reply({100, {{16, "1\0"s}, {17, "OK\0"s}, {25, "campaign text\0"s}}});
    object.DoAuthTran(kCard, "3012", "123", kOrder, "1500", "TL", "00");
    EXPECT_EQ(object.GetApprovedCode(), "1");
    Reply({100, {}});
    object.DoVFTInquiry(kCard, "90000", "06", "VF01");
    EXPECT_EQ(object.GetApprovedCode(), "0");
    EXPECT_EQ(object.GetResponseText(), "");
    // The message lines were blanked again before they went out as positions 15-18.
    EXPECT_EQ(Recorder_LastCall()->arguments[14], B(120));
}

TEST_F(ClassMapping, ASettingThatTheLibraryRewroteKeepsTheRewrittenText) {
    Reply({100, {{3, "44"s}}});
    object.DoPointInquiryTran(kCard, "3012");
    Reply({100, {}});
    object.DoPointInquiryTran(kCard, "3012");
    EXPECT_EQ(Recorder_LastCall()->arguments[2], "4433");
}

TEST_F(ClassMapping, TheResultIsTheLibraryCodeAsASigned16BitNumber) {
    // Only the low 16 bits count, read as signed: 65636 - 65536 gives 100, and 40000 - 65536 gives
    // -25536. Codes that fit, such as 113 and -1, come through unchanged.
    const std::pair<int, const char*> cases[] = {
        {100, "100"}, {0, "0"}, {113, "113"}, {-1, "-1"}, {65536 + 100, "100"}, {40000, "-25536"}};
    for (const auto& c : cases) {
        Reply({c.first, {}});
        EXPECT_EQ(object.DoKOIInquiryTran(kCard), c.second) << c.first;
    }
}

TEST_F(ClassMapping, EmptyKOICodeAfterANonEmptyOneIsSentEmpty) {
    object.SetKOICode("");
    object.DoVFTSale(kCard, "3012", "123", kOrder, "90000", "TL", "06", "VF01");
    EXPECT_EQ(Recorder_LastCall()->arguments[15], "");
}

}  // namespace
}  // namespace poscomm
