// The KOI inquiry request and answer against frames written by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "inquiry_frames.h"
#include "poscomm/inquiry/koi_inquiry_request.h"
#include "poscomm/inquiry/koi_inquiry_response.h"
#include "support/request_frame.h"

namespace {

using inquiry_test::Bytes;
using inquiry_test::Framed;
using inquiry_test::Spaces;
using poscomm::CKOIInquiryRequest;
using poscomm::CKOIInquiryResponse;

using inquiry_test::kCard;
using inquiry_test::kMid;
using inquiry_test::kTid;

TEST(KOIInquiryRequest, LaysOutTheFiftyOneByteFrame) {
    const CKOIInquiryRequest request(kMid, kTid, "7", kCard);
    EXPECT_EQ(test::RequestFrame(request), Framed("SS0051RERU"
                                                  "0123456789"
                                                  "12345678"
                                                  "0007"
                                                  "4543210000000011"));
    EXPECT_STREQ(request.GetTransSeqNo(), "0007");
}

// The cut leaves "1234", which the digit check then accepts. A refused field would make the
// constructor throw, so the test gets to its assertion only with an accepted request.
TEST(KOIInquiryRequest, CutsALongSequenceNumberToFourBeforeTheCheck) {
    const CKOIInquiryRequest request(kMid, kTid, "12345", kCard);
    EXPECT_STREQ(request.GetTransSeqNo(), "1234");
}

// The VFT test has a struct of the same name with other fields. Both stand in unnamed namespaces,
// which keeps the two types apart when the tests are linked into one program.
struct RequestCase {
    const char* what;
    const char* mid;
    const char* tid;
    const char* seq;
    const char* ccno;
    int code;
    const char* text;
};

class KOIInquiryRequestChecks : public testing::TestWithParam<RequestCase> {};

TEST_P(KOIInquiryRequestChecks, FirstFailingCheckGivesItsCodeAndText) {
    const RequestCase& c = GetParam();
    const CKOIInquiryRequest request(c.mid, c.tid, c.seq, c.ccno);
    EXPECT_EQ(request.GetFailure().code, c.code) << c.what;
    EXPECT_EQ(request.GetFailure().text, c.text) << c.what;
    EXPECT_EQ(test::RequestFrame(request), "") << c.what << ": a refused request writes no frame";
}

INSTANTIATE_TEST_SUITE_P(
    Table, KOIInquiryRequestChecks,
    testing::Values(
        RequestCase{"nine-digit mid", "012345678", kTid, "7", kCard, 142,
                    "INVALID Mid - 012345678"},
        RequestCase{"eleven-digit mid is not cut", "01234567890", kTid, "7", kCard, 142,
                    "INVALID Mid - 01234567890"},
        RequestCase{"null mid", nullptr, kTid, "7", kCard, 142, "INVALID Mid - "},
        RequestCase{"tid with a letter", kMid, "1234567A", "7", kCard, 143,
                    "INVALID Tid - 1234567A"},
        RequestCase{"empty sequence number", kMid, kTid, "", kCard, 143, "INVALID TransSeqNo - "},
        RequestCase{"sequence number with a letter", kMid, kTid, "07A", kCard, 143,
                    "INVALID TransSeqNo - 07A"},
        RequestCase{"fifteen-digit card, masked", kMid, kTid, "7", "454321000000001", 181,
                    "INVALID Card Number - 4543*******0001"},
        RequestCase{"nineteen-digit card is not cut", kMid, kTid, "7", "4543210000000011000", 181,
                    "INVALID Card Number - 4543*********0110"},
        RequestCase{"short card shows nothing", kMid, kTid, "7", "45432", 181,
                    "INVALID Card Number - *****"},
        RequestCase{"everything bad: mid first", "x", "y", "z", "w", 142, "INVALID Mid - x"}));

// An answer's payload after the header; the records answer of three.
std::string Record(char code, const std::string& message) {
    // A record is 120 characters: one code and a message filled with spaces to 119. The message
    // must not be longer than that, because the unsigned subtraction would wrap to a huge count.
    return std::string(1, code) + message + Spaces(119 - message.size());
}

const std::string kThreeRecords = Framed(
    "SS0398"
    "ECHO1234"
    "0007"
    "00"
    "XX"
    "3" +
    Record('A', "Double points at partner fuel stations") +
    Record('B', "3 free instalments on electronics") + Record('C', "10% back on travel") +
    "TRAILER12345");

TEST(KOIInquiryResponse, ReadsThreeRecordsAndLeavesTheOtherSlotsZero) {
    poscomm::CampaignRecordBuffers answerRecords;
    const CKOIInquiryResponse answer(kThreeRecords.data(), static_cast<int>(kThreeRecords.size()),
                                     answerRecords.places);
    EXPECT_STREQ(answer.hostEcho, "ECHO1234");
    EXPECT_STREQ(answer.transSeqNo, "0007");
    EXPECT_STREQ(answer.ResponseCode, "00");
    EXPECT_STREQ(answer.CampMessageCount, "3");
    EXPECT_STREQ(answer.trailer, "TRAILER12345");
    EXPECT_STREQ(answer.ResponseText, "");
    const char codes[] = {'A', 'B', 'C'};
    const char* messages[] = {"Double points at partner fuel stations",
                              "3 free instalments on electronics", "10% back on travel"};
    for (int i = 0; i < 3; ++i) {
        // As the caller gets it: the code, the message, a terminator.
        const char* record = answerRecords.record[i];
        EXPECT_EQ(record[0], codes[i]);
        EXPECT_EQ(std::string(record + 1), messages[i] + Spaces(119 - std::strlen(messages[i])));
        EXPECT_EQ(record[120], '\0');
    }
    for (int i = 3; i < poscomm::kCampaignRecordSlots; ++i) {
        EXPECT_EQ(std::string(answerRecords.record[i], poscomm::kCampaignRecordSize),
                  std::string(poscomm::kCampaignRecordSize, '\0'))
            << "slot " << i;
    }
}

TEST(KOIInquiryResponse, CountZeroReadsTheTrailerAtOffsetTwentyFour) {
    const std::string frame = Framed(
        "SS0038"
        "ECHO1234"
        "0007"
        "00"
        "XX"
        "0"
        "TRAILER12345");
    poscomm::CampaignRecordBuffers answerRecords;
    const CKOIInquiryResponse answer(frame.data(), static_cast<int>(frame.size()),
                                     answerRecords.places);
    EXPECT_STREQ(answer.CampMessageCount, "0");
    EXPECT_STREQ(answer.trailer, "TRAILER12345");
    EXPECT_EQ(answerRecords.record[0][0], '\0');
}

TEST(KOIInquiryResponse, RefusalTextIsTrimmedAndGetsItsLettersBack) {
    // The host's seven-bit forms: "@" S, "$" I, "}" g, "|" s, "~" o.
    const std::string text = "  05 KAMPANYA YOK - M@T$R}| |~z  ";
    const std::string frame = Framed(
        "SS0145"
        "ECHO1234"
        "0007"
        "05"
        "XX" +
        text + Spaces(120 - text.size()));
    poscomm::CampaignRecordBuffers answerRecords;
    const CKOIInquiryResponse answer(frame.data(), static_cast<int>(frame.size()),
                                     answerRecords.places);
    EXPECT_STREQ(answer.ResponseCode, "05");
    EXPECT_STREQ(answer.ResponseText, "05 KAMPANYA YOK - MSTIRgs soz");
    EXPECT_STREQ(answer.CampMessageCount, "");
}

TEST(KOIInquiryResponse, LengthFieldThatIsNotDigitsFailsWith301AndAnEmptyText) {
    const std::string frame = Framed(
        "SS0038"
        "ECHO1234"
        "0007"
        "00"
        "XX"
        "0"
        "TRAILER12345");
    std::string broken = frame;
    broken.replace(3, 4, "00A1");
    poscomm::CampaignRecordBuffers answerRecords;
    const CKOIInquiryResponse answer(broken.data(), static_cast<int>(broken.size()),
                                     answerRecords.places);
    EXPECT_EQ(answer.GetFailure().code, 301);
    EXPECT_EQ(answer.GetFailure().text, "");
    EXPECT_STREQ(answer.ResponseCode, "") << "nothing is read";
}

TEST(KOIInquiryResponse, ReadsNothingFromBehindTheFrame) {
    // A count of 3 in a frame that carries one record: what lies behind the
    // frame (in the same buffer) must not become records or trailer.
    const std::string frame = Framed(
        "SS0146"
        "ECHO1234"
        "0007"
        "00"
        "XX"
        "3" +
        Record('A', "Only record"));
    const std::string buffer = frame + Record('B', "Not part of the frame") + "NOT-A-TRAILR";
    poscomm::CampaignRecordBuffers answerRecords;
    const CKOIInquiryResponse answer(buffer.data(), static_cast<int>(buffer.size()),
                                     answerRecords.places);
    EXPECT_EQ(answerRecords.record[0][0], 'A');
    EXPECT_EQ(answerRecords.record[1][0], '\0');
    EXPECT_STREQ(answerRecords.record[1] + 1, "");
    EXPECT_STREQ(answer.trailer, "");

    // And a frame cut short by the receive: fields end with the bytes held.
    poscomm::CampaignRecordBuffers cutRecords;
    const CKOIInquiryResponse cut(kThreeRecords.data(), 30, cutRecords.places);
    EXPECT_STREQ(cut.CampMessageCount, "3");
    EXPECT_EQ(cutRecords.record[0][0], 'A');
    EXPECT_STREQ(cutRecords.record[0] + 1, "Doubl");
    EXPECT_EQ(cutRecords.record[1][0], '\0');
    EXPECT_STREQ(cut.trailer, "");
}

}  // namespace
