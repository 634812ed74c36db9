// The KOI and VFT flows against a loopback host that plays one answer: what
// each answer, fault and failed check leaves in the caller's buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "inquiry_frames.h"
#include "poscomm/api/inquiry_exchange.h"
#include "poscomm/api/inquiry_flows.h"
#include "poscomm/cipher/cipher.h"
#include "support/stand_in_host.h"

namespace {

using inquiry_test::Framed;
using inquiry_test::Spaces;
using poscomm::ExchangeTiming;
using poscomm_test::CloseNow;
using poscomm_test::SendBytes;
using poscomm_test::StandInHost;

constexpr const char* kKey = "1111";
constexpr int kFrame = poscomm::kCipherFrameSize;

// Kept short because the silent-host case waits out the whole answer limit of 300 ms.
ExchangeTiming ShortWaits() {
    ExchangeTiming timing;
    timing.attemptPauseMs = 5;
    timing.answerLimitMs = 300;
    timing.interByteMs = 100;
    return timing;
}

// The answer as the host sends it: laid into the 1056-byte frame, enciphered.
std::string Enciphered(const std::string& plain) {
    std::string frame(kFrame, '\0');
    frame.replace(0, plain.size(), plain);
    auto* bytes = reinterpret_cast<unsigned char*>(&frame[0]);
    EXPECT_FALSE(poscomm::EncryptMessage(kKey, bytes, bytes).Failed());
    return frame;
}

std::string Deciphered(std::string frame) {
    auto* bytes = reinterpret_cast<unsigned char*>(&frame[0]);
    EXPECT_FALSE(poscomm::DecryptMessage(kKey, bytes, bytes).Failed());
    return frame;
}

// A plain reply without length field: STX, text, ETX, LRC.
std::string Unframed(const std::string& text) {
    std::string frame = "\x02" + text + "\x03";
    unsigned char lrc = 0;
    // Index 0 is STX, which does not count towards the LRC; ETX does.
    for (size_t i = 1; i < frame.size(); ++i) lrc ^= static_cast<unsigned char>(frame[i]);
    return frame + static_cast<char>(lrc);
}

std::string HostError(const char* code, const std::string& text) {
    return Framed(
        "SS0147TVXERR"
        "YNNNNNNN" +
        std::string(code) + text + Spaces(120 - text.size()));
}

// --- KOI --------------------------------------------------------------------

struct KOIOutputs {
    char approved[2] = "X";
    char count[4] = "X";
    char records[poscomm::kCampaignRecordSlots][121] = {};
    char code[5] = {};
    char text[2046] = {};

    KOIOutputs() {
        for (auto& record : records) std::strcpy(record, "X");
    }
    poscomm::KOIInquiryArgs Args(const char* port, const char* mid = "0123456789") {
        poscomm::KOIInquiryArgs args{"127.0.0.1", kKey,  port, mid,  "12345678", "4543210000000011",
                                     approved,    count, {},   code, text};
        for (int k = 0; k < poscomm::kCampaignRecordSlots; ++k) args.CampRecord[k] = records[k];
        return args;
    }
    void ExpectNoCampaigns() const {
        EXPECT_STREQ(count, "");
        for (const auto& record : records) EXPECT_STREQ(record, "");
    }
};

// What the host does; the answer is enciphered when the test runs (the
// library's keys are fixed only once the program has started).
enum class Host { Answers, Closes, StaysSilent };

std::vector<poscomm_test::PeerStep> Script(Host host, const std::string& answer) {
    switch (host) {
        case Host::Answers:
            return {SendBytes(Enciphered(answer))};
        case Host::Closes:
            return {CloseNow()};
        case Host::StaysSilent:
            break;
    }
    return {};
}

struct KOIFaultCase {
    const char* what;
    Host host;
    std::string answer;  // plain
    int result;
    const char* text;
    const char* code;
};

class KOIExchange : public testing::TestWithParam<KOIFaultCase> {};

TEST_P(KOIExchange, EndsWithItsCodeAndTexts) {
    const KOIFaultCase& c = GetParam();
    StandInHost host(kFrame, Script(c.host, c.answer));
    KOIOutputs out;
    EXPECT_EQ(poscomm::RunKOIInquiry(out.Args(host.Port()), ShortWaits()), c.result) << c.what;
    EXPECT_STREQ(out.approved, "0") << c.what;
    EXPECT_STREQ(out.text, c.text) << c.what;
    EXPECT_STREQ(out.code, c.code) << c.what;
    out.ExpectNoCampaigns();
}

std::string KOIRecordsAnswer(const char* seq) {
    return Framed(
        "SS0038"
        "ECHO1234" +
        std::string(seq) +
        "00"
        "XX"
        "0"
        "TRAILER12345");
}

std::string WithLength(std::string frame, const char* digits) {
    // Offset 3 is the first length digit, after STX and SS. The LRC is not worked out again and no
    // longer fits, yet these cases expect 301 and not the 103 of a wrong LRC: the length field is
    // judged first.
    frame.replace(3, 4, digits);
    return frame;
}

INSTANTIATE_TEST_SUITE_P(
    Table, KOIExchange,
    testing::Values(KOIFaultCase{"a plain reply reaches ResponseText", Host::Answers,
                                 Unframed("05 KART GECERSIZ"), 100, "05 KART GECERSIZ", "05"},
                    KOIFaultCase{"a host error answer gives its first entry", Host::Answers,
                                 HostError("0012", "SISTEM HATASI"), 100, "SISTEM HATASI", "0012"},
                    KOIFaultCase{"an echo of another sequence number", Host::Answers,
                                 KOIRecordsAnswer("ABCD"), 301, "", ""},
                    KOIFaultCase{"a length field with a letter", Host::Answers,
                                 WithLength(KOIRecordsAnswer("0001"), "00A8"), 301, "", ""},
                    KOIFaultCase{"a length field past the frame", Host::Answers,
                                 WithLength(KOIRecordsAnswer("0001"), "2000"), 301, "", ""},
                    KOIFaultCase{"a length field below the smallest frame", Host::Answers,
                                 WithLength(KOIRecordsAnswer("0001"), "0005"), 301, "", ""},
                    KOIFaultCase{"a wrong LRC", Host::Answers,
                                 KOIRecordsAnswer("0001").substr(0, 37) + "\x7f", 103, "", ""},
                    KOIFaultCase{"a close without answer", Host::Closes, "", 115, "", ""},
                    KOIFaultCase{"no answer in time", Host::StaysSilent, "", 121, "", ""}));

TEST(KOIFlow, FailedCheckGivesItsCodeAsTextAndNothingIsSent) {
    KOIOutputs out;
    const std::string port = poscomm_test::RefusingPort();
    // The id has nine digits. A flow that dialled before checking would end with the refused
    // port's code instead of 142.
    EXPECT_EQ(poscomm::RunKOIInquiry(out.Args(port.c_str(), "012345678"), ShortWaits()), 142);
    EXPECT_STREQ(out.approved, "0");
    EXPECT_STREQ(out.code, "142");
    EXPECT_STREQ(out.text, "INVALID Mid - 012345678");
    out.ExpectNoCampaigns();
}

TEST(KOIFlow, SendsTheRequestFrameWithAFourDigitSequenceNumber) {
    StandInHost host(kFrame, {CloseNow()});
    KOIOutputs out;
    EXPECT_EQ(poscomm::RunKOIInquiry(out.Args(host.Port()), ShortWaits()), 115);
    const std::string request = Deciphered(host.Request());
    ASSERT_EQ(request.size(), static_cast<size_t>(kFrame));
    EXPECT_EQ(request.substr(0, 29), std::string("\x02"
                                                 "SS0051RERU"
                                                 "0123456789"
                                                 "12345678"));
    const std::string seq = request.substr(29, 4);
    EXPECT_EQ(seq[0], '0');
    EXPECT_NE(seq.find_first_not_of("0123456789"), 0u);
    EXPECT_EQ(seq.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(request.substr(51), std::string(kFrame - 51, '\0'));
}

// The answer's records land in the caller's buffers as the answer holds
// them, all 121 bytes each; a null buffer is passed over, and the buffers
// behind the count, like every buffer when the answer is not ours, end all
// zeros.
TEST(KOIFlow, RecordsFillTheCallersWholeBuffersAndPassNullOnesOver) {
    const auto record = [](char code, const std::string& message) {
        return std::string(1, code) + message + Spaces(119 - message.size());
    };
    const auto answer = [&](const std::string& seq) {
        return Enciphered(Framed("SS0398ECHO1234" + seq + "00XX3" + record('A', "M@T$R") +
                                 record('B', "Skipped") + record('C', "Third") + "TRAILER12345"));
    };
    const std::string untouched(poscomm::kCampaignRecordSize, 'Z');
    const std::string zeros(poscomm::kCampaignRecordSize, '\0');
    StandInHost host(StandInHost::EveryConnection{kFrame});
    for (const bool ours : {true, false}) {
        host.Answer([&, ours](const std::string& request) {
            return answer(ours ? Deciphered(request).substr(29, 4) : "ABCD");
        });
        KOIOutputs out;
        for (auto& buffer : out.records) std::memset(buffer, 'Z', sizeof buffer);
        poscomm::KOIInquiryArgs args = out.Args(host.Port());
        args.CampRecord[1] = nullptr;
        const auto slot = [&](int k) { return std::string(out.records[k], sizeof out.records[k]); };
        EXPECT_EQ(poscomm::RunKOIInquiry(args, ShortWaits()), ours ? 100 : 301);
        EXPECT_STREQ(out.count, ours ? "3" : "");
        EXPECT_EQ(slot(0), ours ? record('A', "MSTIR") + '\0' : zeros);
        EXPECT_EQ(slot(1), untouched);
        EXPECT_EQ(slot(2), ours ? record('C', "Third") + '\0' : zeros);
        for (int k = 3; k < poscomm::kCampaignRecordSlots; ++k) EXPECT_EQ(slot(k), zeros) << k;
    }
}

TEST(KOIFlow, RefusedKeyTextEndsBeforeConnecting) {
    KOIOutputs out;
    poscomm::KOIInquiryArgs args = out.Args(poscomm_test::RefusingPort().c_str());
    args.ownip = "1.2.3";
    EXPECT_EQ(poscomm::RunKOIInquiry(args, ShortWaits()), 105);
    out.ExpectNoCampaigns();
}

// --- VFT --------------------------------------------------------------------

struct VFTOutputs {
    // These three are read by the flow and may be written back, so they are arrays filled by the
    // constructor and not literals. They hold 2, 18 and 6 characters plus the terminator.
    char instnumber[3];
    char hostlogkey[19];
    char authcode[7];
    char approved[2] = "X";
    char InstNumber[3] = "X";
    char InstAmount[13] = "X";
    char Point[10] = "X";
    char PointTL[13] = "X";
    char TPPoint[10] = "X";
    char TPPointTL[13] = "X";
    char VFTAmount[13] = "X";
    char VFTRate[7] = "X";
    char VFTDayCount[5] = "X";
    // Another marker; it fills the 5 bytes exactly and shows whether the flow wrote a code.
    char code[5] = "KEEP";
    char text[2046] = {};

    explicit VFTOutputs(const char* inst = "3", const char* key = "000001P00000123456",
                        const char* auth = "AB12CD") {
        std::strcpy(instnumber, inst);
        std::strcpy(hostlogkey, key);
        std::strcpy(authcode, auth);
    }
    poscomm::VFTTransactionArgs Args(const char* port, const char* kind,
                                     const char* mid = "0123456789") {
        return {"127.0.0.1",
                kKey,
                port,
                mid,
                "12345678",
                kind,
                "4543210000000011",
                "2612",
                "123",
                "",
                "VF01",
                "1500",
                "TL",
                instnumber,
                "ORD-2026/12.22_000000001",
                "7",
                hostlogkey,
                authcode,
                approved,
                InstNumber,
                InstAmount,
                Point,
                PointTL,
                TPPoint,
                TPPointTL,
                VFTAmount,
                VFTRate,
                VFTDayCount,
                code,
                text};
    }
};

TEST(VFTFlow, KindOutsideZeroToThreeEndsWith182AndTouchesNothing) {
    // 10 shows that the whole number counts and not its first digit, which would be an accepted
    // kind.
    for (const char* kind : {"4", "-1", "10"}) {
        VFTOutputs out;
        EXPECT_EQ(poscomm::RunVFTTransaction(out.Args("1", kind), ShortWaits()), 182) << kind;
        // The marker survives, so the kind is judged before the approval flag gets its 0.
        EXPECT_STREQ(out.approved, "X") << kind;
        EXPECT_STREQ(out.InstNumber, "X") << kind;
    }
}

TEST(VFTFlow, SaleCheckGivesItsWholeTextAndLeavesResponseCode) {
    // A kind that is not a number counts as 0, the sale.
    for (const char* kind : {"0", "sale", ""}) {
        VFTOutputs out;
        EXPECT_EQ(poscomm::RunVFTTransaction(out.Args("1", kind, "1"), ShortWaits()), 142) << kind;
        EXPECT_STREQ(out.approved, "0");
        EXPECT_STREQ(out.text, "INVALID Mid - 1");
        // A failed sale check leaves the code field alone and gives 142 as the result; the KOI
        // flow also writes that number into its code buffer.
        EXPECT_STREQ(out.code, "KEEP");
    }
}

TEST(VFTFlow, SaleApprovalFillsTheCallersFields) {
    const std::string approved = Framed(
        "SS0137"
        "VFTONL"
        "12345678"
        "0042"
        "00"
        "YYYYNNNN"
        "XY34ZW"
        "000002P00000999999"
        "000000150000"
        "000150"
        "0180"
        "06"
        "000000012500"
        "00000120"
        "000000000120"
        "00000000"
        "000000000000");
    StandInHost host(kFrame, {SendBytes(Enciphered(approved))});
    VFTOutputs out;
    EXPECT_EQ(poscomm::RunVFTTransaction(out.Args(host.Port(), "0"), ShortWaits()), 100);
    EXPECT_STREQ(out.approved, "1");
    EXPECT_STREQ(out.hostlogkey, "000002P00000999999");
    EXPECT_STREQ(out.authcode, "XY34ZW");
    EXPECT_STREQ(out.InstNumber, "6");
    EXPECT_STREQ(out.InstAmount, "12500");
    EXPECT_STREQ(out.Point, "120");
    EXPECT_STREQ(out.PointTL, "120");
    EXPECT_STREQ(out.TPPoint, "0");
    EXPECT_STREQ(out.TPPointTL, "0");
    EXPECT_STREQ(out.VFTAmount, "150000");
    EXPECT_STREQ(out.VFTRate, "150");
    EXPECT_STREQ(out.VFTDayCount, "180");
    EXPECT_STREQ(out.code, "KEEP");
}

TEST(VFTFlow, SaleRefusalGivesTheHostsTextAndItsCode) {
    const std::string text = "51 YETERSIZ BAKIYE";
    const std::string refusal = Framed(
        "SS0151"
        "12345678"
        "0042"
        "51"
        "NNYNNNNN" +
        text + Spaces(120 - text.size()));
    StandInHost host(kFrame, {SendBytes(Enciphered(refusal))});
    VFTOutputs out;
    EXPECT_EQ(poscomm::RunVFTTransaction(out.Args(host.Port(), "1"), ShortWaits()), 100);
    EXPECT_STREQ(out.approved, "0");
    EXPECT_EQ(std::string(out.text), text + Spaces(120 - text.size()));
    EXPECT_STREQ(out.code, "51");
    EXPECT_STREQ(out.hostlogkey, "000001P00000123456");  // untouched
    EXPECT_STREQ(out.InstNumber, "X");
}

TEST(VFTFlow, ReversalSendsTheReferenceAndBlankedCardFields) {
    StandInHost host(kFrame, {CloseNow()});
    VFTOutputs out;
    EXPECT_EQ(poscomm::RunVFTTransaction(out.Args(host.Port(), "1"), ShortWaits()), 115);
    const std::string request = Deciphered(host.Request());
    EXPECT_EQ(request.substr(0, 29), std::string("\x02"
                                                 "SS0121VFTO"
                                                 "0123456789"
                                                 "12345678"));
    EXPECT_EQ(request.substr(33, 86),
              "75"
              "XXXX"
              "NNNNNNNN"
              "0000000000000000" +
                  Spaces(11) +
                  "="
                  "0000"
                  "000000000000"
                  "XX"
                  "XX"
                  "000001P00000123456"
                  "AB12CD");
}

TEST(VFTFlow, InquiryApprovalFillsThePlanAndTheInstalmentCount) {
    const std::string approved = Framed(
        "SS0059"
        "HOSTECHO0042"
        "00"
        "06"
        "000000025000"
        "000000150000"
        "000150"
        "0180");
    StandInHost host(kFrame, {SendBytes(Enciphered(approved))});
    VFTOutputs out("3");
    EXPECT_EQ(poscomm::RunVFTTransaction(out.Args(host.Port(), "3"), ShortWaits()), 100);
    EXPECT_STREQ(out.approved, "1");
    EXPECT_STREQ(out.instnumber, "06");
    EXPECT_STREQ(out.InstNumber, "06");
    EXPECT_STREQ(out.InstAmount, "000000025000");
    EXPECT_STREQ(out.VFTAmount, "000000150000");
    EXPECT_STREQ(out.VFTRate, "000150");
    EXPECT_STREQ(out.VFTDayCount, "0180");
    const std::string request = Deciphered(host.Request());
    EXPECT_EQ(request.substr(0, 29), std::string("\x02"
                                                 "SS0069VFTS"
                                                 "0123456789"
                                                 "12345678"));
    EXPECT_EQ(request.substr(33, 34),
              "4543210000000011"
              "03"
              "VF01"
              "000000001500");
}

// A refusal of the plan: code 57 and a text filling its 120 characters.
const std::string kPlanRefusalText = "57 PLAN BULUNAMADI";
std::string PlanRefusal() {
    return Framed(
        "SS0143"
        "HOSTECHO0042"
        "57" +
        kPlanRefusalText + Spaces(120 - kPlanRefusalText.size()));
}

TEST(VFTFlow, InquiryRefusalGivesTheTextAndItsCode) {
    const std::string& text = kPlanRefusalText;
    StandInHost host(kFrame, {SendBytes(Enciphered(PlanRefusal()))});
    VFTOutputs out("3");
    EXPECT_EQ(poscomm::RunVFTTransaction(out.Args(host.Port(), "3"), ShortWaits()), 100);
    EXPECT_STREQ(out.approved, "0");
    EXPECT_EQ(std::string(out.text), text + Spaces(120 - text.size()));
    EXPECT_STREQ(out.code, "57");
    EXPECT_STREQ(out.InstNumber, "03");
}

// The caller's buffers get texts: a refusal text shorter than its field, or a
// plan figure that the frame cuts short, and its terminator; the bytes
// behind stay as the caller left them.
TEST(VFTFlow, InquiryOutputsAreTextsAndLeaveTheBytesBehind) {
    const size_t textSize = sizeof VFTOutputs("3").text;
    const std::string untouched(textSize, 'x');
    struct Case {
        std::string payload;
        const char* approved;
        std::string text;    // ResponseText's bytes
        std::string amount;  // VFTAmount's 13 bytes
    } cases[] = {
        {"HOSTECHO0042"
         "57"
         "57 PLAN YOK",
         "0", std::string("57 PLAN YOK\0", 12) + untouched.substr(12), std::string(13, 'x')},
        {"HOSTECHO0042"
         "00"
         "06"
         "000000025000"
         "0000",
         "1", untouched, std::string("0000\0xxxxxxxx", 13)},
    };
    for (const Case& c : cases) {
        StandInHost host(kFrame, {SendBytes(Enciphered(golden::FramedWithLength(c.payload)))});
        VFTOutputs out("3");
        std::memset(out.text, 'x', sizeof out.text);
        std::memset(out.VFTAmount, 'x', sizeof out.VFTAmount);
        EXPECT_EQ(poscomm::RunVFTTransaction(out.Args(host.Port(), "3"), ShortWaits()), 100);
        EXPECT_STREQ(out.approved, c.approved);
        EXPECT_EQ(std::string(out.text, sizeof out.text), c.text) << c.payload;
        EXPECT_EQ(std::string(out.VFTAmount, sizeof out.VFTAmount), c.amount) << c.payload;
    }
}

// The response code comes from the host's text also when the caller takes
// no text.
TEST(VFTFlow, InquiryRefusalGivesItsCodeWithoutATextBuffer) {
    StandInHost host(kFrame, {SendBytes(Enciphered(PlanRefusal()))});
    VFTOutputs out("3");
    poscomm::VFTTransactionArgs args = out.Args(host.Port(), "3");
    args.ResponseText = nullptr;
    EXPECT_EQ(poscomm::RunVFTTransaction(args, ShortWaits()), 100);
    EXPECT_STREQ(out.code, "57");
}

TEST(VFTFlow, InquiryFailuresAreBareCodesAndTheCountStillGoesBack) {
    struct InquiryCase {
        const char* what;
        const char* instnumber;
        const char* mid;
        int result;
        const char* InstNumber;
    };
    // The returned count shows how far the flow got. The merchant id is checked before the count
    // is padded, so a bad one gives back the bare 1. A count of 1 is padded to 01 and then refused
    // with 140. The last case passes its checks and fails at the connect with 113.
    const InquiryCase cases[] = {
        {"one instalment", "1", "0123456789", 140, "01"},
        {"bad mid first", "1", "1", 142, "1"},
        {"nobody listens", "3", "0123456789", 113, "03"},
    };
    const std::string port = poscomm_test::RefusingPort();
    for (const InquiryCase& c : cases) {
        VFTOutputs out(c.instnumber);
        EXPECT_EQ(poscomm::RunVFTTransaction(out.Args(port.c_str(), "3", c.mid), ShortWaits()),
                  c.result)
            << c.what;
        EXPECT_STREQ(out.InstNumber, c.InstNumber) << c.what;
        // No text goes with an inquiry failure, while a failed sale check writes one; the caller
        // has just the number.
        EXPECT_STREQ(out.text, "") << c.what;
        EXPECT_STREQ(out.code, "KEEP") << c.what;
    }
}

// A failed check writes "0" to ApprovedCode and the count to InstNumber, and
// leaves every other buffer as the caller gave it.
TEST(VFTFlow, InquiryCheckFailureWritesOnlyTheApprovalFlagAndTheCount) {
    VFTOutputs out("1");
    EXPECT_EQ(poscomm::RunVFTTransaction(out.Args(poscomm_test::RefusingPort().c_str(), "3"),
                                         ShortWaits()),
              140);
    EXPECT_STREQ(out.approved, "0");
    // The padding is done in the caller's buffer, so instnumber changes even though the check
    // fails.
    EXPECT_STREQ(out.instnumber, "01");
    EXPECT_STREQ(out.InstNumber, "01");
    EXPECT_STREQ(out.hostlogkey, "000001P00000123456");
    EXPECT_STREQ(out.authcode, "AB12CD");
    for (const char* untouched : {out.InstAmount, out.Point, out.PointTL, out.TPPoint,
                                  out.TPPointTL, out.VFTAmount, out.VFTRate, out.VFTDayCount})
        EXPECT_STREQ(untouched, "X");
    EXPECT_STREQ(out.code, "KEEP");
    // Compares the whole buffer, since a string comparison would stop at the first zero and miss
    // bytes written behind it.
    EXPECT_EQ(std::string(out.text, sizeof out.text), std::string(sizeof out.text, '\0'));
}

}  // namespace

namespace {

// Connects to the peer and leaves at once, so that a peer that nobody else
// dialled finishes with an empty request.
void Knock(const char* port) {
    poscomm_test::PeerSocket s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Takes the real port of the peer, which must be a number within 16 bits.
    a.sin_port = htons(static_cast<std::uint16_t>(std::stoi(port)));
    ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // Closed without sending a byte, so the request that the peer recorded stays empty.
    poscomm_test::ClosePeerSocket(s);
}

// A port text above the last port never dials: cut to 16 bits it would
// reach the listening peer.
TEST(InquiryFlows, APortAboveTheLastNeverDials) {
    for (const char* what : {"KOI", "VFT sale", "VFT inquiry"}) {
        StandInHost host(kFrame, {});
        const std::string beyond = std::to_string(std::stoi(host.Port()) + 65536);
        int result = 0;
        if (std::string(what) == "KOI") {
            KOIOutputs out;
            result = poscomm::RunKOIInquiry(out.Args(beyond.c_str()), ShortWaits());
        } else {
            VFTOutputs out("3");
            const char* kind = std::string(what) == "VFT sale" ? "0" : "3";
            result = poscomm::RunVFTTransaction(out.Args(beyond.c_str(), kind), ShortWaits());
        }
        EXPECT_EQ(result, 113) << what;
        Knock(host.Port());
        EXPECT_EQ(host.Request(), "") << what << ": the peer was dialled";
    }
}

// A request whose frame did not fit its buffer (its writer gave 0) is never
// sent: the flow ends with 401, as the card driver does.
TEST(InquiryFlows, ARequestThatDidNotFitEndsWith401AndNeverDials) {
    StandInHost host(kFrame, {});
    KOIOutputs out;
    const poscomm::KOIInquiryArgs args = out.Args(host.Port());
    poscomm::InquiryContext context;
    const poscomm::CallTrace trace;
    EXPECT_FALSE(poscomm::ExchangeForOwnAnswer(context, args, 0, ShortWaits(), trace));
    EXPECT_EQ(context.result, 401);
    Knock(host.Port());
    EXPECT_EQ(host.Request(), "") << "the peer was dialled";
}

}  // namespace

namespace {

// An instalment count of three digits fails its check; the count still goes
// back to InstNumber, cut to the two characters its 3 bytes hold.
TEST(VFTFlow, AThreeDigitCountGives140AndFitsInstNumber) {
    // A separate array, as the 3-byte one in VFTOutputs cannot hold three digits and the
    // terminator.
    char instnumber[] = "100";
    // A heap block of exactly 3 bytes, so a memory checker can report a fourth byte written.
    std::unique_ptr<char[]> InstNumber(new char[3]);
    std::memset(InstNumber.get(), 'Z', 3);  // no terminator: the flow must write one
    VFTOutputs out;
    poscomm::VFTTransactionArgs args = out.Args(poscomm_test::RefusingPort().c_str(), "3");
    args.instnumber = instnumber;
    args.InstNumber = InstNumber.get();
    EXPECT_EQ(poscomm::RunVFTTransaction(args, ShortWaits()), 140);
    // Two digits and the terminator fill the block: 100 comes back as 10.
    EXPECT_EQ(std::string(InstNumber.get()), "10");
    // Three digits need no padding, so the caller's count is left whole; the cut applies to the
    // copy.
    EXPECT_STREQ(instnumber, "100");
}

}  // namespace
