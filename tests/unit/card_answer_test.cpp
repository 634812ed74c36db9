// Reading the host's answers to card and point requests into the caller's
// buffers. Answers are written here field by field at their offsets; every
// case checks all outputs, so a buffer that should keep its content shows
// when it is written.

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "poscomm/card/card.h"

namespace poscomm {
namespace {

// A host answer: zero bytes with fields placed at their offsets.
class Answer {
  public:
    // Byte 0 is 0x02, the leading field starts at 1, the echo of the request number at 9 and the
    // answer code at 12. A shorter leading field, such as "1", leaves zero bytes up to the echo.
    Answer(const char* leading, const char* echo, const char* code) {
        At(0, "\x02").At(1, leading).At(9, echo).At(12, code);
    }
    // Places text at an offset, growing the answer with zero bytes if needed and never shrinking
    // it. A later call overwrites an earlier one, which lets a case start from CardAnswer and
    // change single fields. It returns the object for chaining.
    Answer& At(size_t offset, const std::string& text) {
        if (bytes.size() < offset + text.size()) bytes.resize(offset + text.size(), '\0');
        bytes.replace(offset, text.size(), text);
        return *this;
    }
    std::string bytes;
};

// An approved card answer with every field of the layout filled.
Answer CardAnswer(const char* code) {
    // The echo 042 is the request number that the tests send. The last field ends at offset 152,
    // where the cases with messages append theirs.
    Answer a("00000000", "042", code);
    a.At(15, "A1B2C3")
        .At(21, "123456789012345678")
        .At(39, "03")
        .At(41, "000000050000")
        .At(53, std::string(31, '9'))  // not read
        .At(84, "00001000")
        .At(92, "000010")
        .At(98, "9999")  // not read
        .At(102, "0150")
        .At(106, "0050")
        .At(110, "000000001234")
        .At(122, "00000200")
        .At(130, "000000000456")
        .At(142, "  ")
        .At(144, "NNNNN   ");
    return a;
}

// A caller's buffer of exactly its minimum size on the heap, filled with
// "?" and terminated, so that a write past it or a missing write shows.
class Buffer {
  public:
    explicit Buffer(size_t size) : bytes(new char[size]), size(size) { Reset(); }
    void Reset() {
        std::fill(bytes.get(), bytes.get() + size - 1, '?');
        bytes[size - 1] = '\0';
    }
    // Fills the buffer with zeros, so from then on it no longer holds what Initial() returns;
    // Check allows for that.
    void Clear() { std::fill(bytes.get(), bytes.get() + size, '\0'); }
    std::string Initial() const { return std::string(size - 1, '?'); }
    char* get() { return bytes.get(); }
    // Reads up to the first zero byte. If the parser overwrote the last byte and set no
    // terminator, this would run past the allocation, where the address sanitizer sees it.
    std::string Text() const { return bytes.get(); }

  private:
    std::unique_ptr<char[]> bytes;
    size_t size;
};

struct Buffers {
    Buffer ApprovedCode{2}, ResponseText{101}, ResponseCode{5}, Authcode{7}, Hostlogkey{19};
    Buffer InstNumber{3}, InstAmount{13}, extReply{11};
    Buffer message1{121}, message2{121}, message3{121}, message4{121};
    Buffer Point{10}, PointTL{13}, TPPoint{10}, TPPointTL{13};
    std::vector<Buffer Buffers::*> absent;

    Buffers() {
        // The driver clears these before it hands the answer over.
        ResponseText.Clear();
        ResponseCode.Clear();
    }

    CardTransactionOutputs Outputs() {
        CardTransactionOutputs out;
        const std::pair<char * CardTransactionOutputs::*, Buffer Buffers::*> map[] = {
            {&CardTransactionOutputs::ApprovedCode, &Buffers::ApprovedCode},
            {&CardTransactionOutputs::ResponseText, &Buffers::ResponseText},
            {&CardTransactionOutputs::ResponseCode, &Buffers::ResponseCode},
            {&CardTransactionOutputs::Authcode, &Buffers::Authcode},
            {&CardTransactionOutputs::Hostlogkey, &Buffers::Hostlogkey},
            {&CardTransactionOutputs::InstNumber, &Buffers::InstNumber},
            {&CardTransactionOutputs::InstAmount, &Buffers::InstAmount},
            {&CardTransactionOutputs::extReply, &Buffers::extReply},
            {&CardTransactionOutputs::message1, &Buffers::message1},
            {&CardTransactionOutputs::message2, &Buffers::message2},
            {&CardTransactionOutputs::message3, &Buffers::message3},
            {&CardTransactionOutputs::message4, &Buffers::message4},
            {&CardTransactionOutputs::Point, &Buffers::Point},
            {&CardTransactionOutputs::PointTL, &Buffers::PointTL},
            {&CardTransactionOutputs::TPPoint, &Buffers::TPPoint},
            {&CardTransactionOutputs::TPPointTL, &Buffers::TPPointTL},
        };
        for (const auto& [output, buffer] : map) {
            bool isAbsent = false;
            for (Buffer Buffers::*a : absent) isAbsent |= a == buffer;
            out.*output = isAbsent ? nullptr : (this->*buffer).get();
        }
        return out;
    }
};

using B = Buffers;
using Expected = std::vector<std::pair<Buffer Buffers::*, std::string>>;

const Buffer Buffers::*const kAllBuffers[] = {
    &B::ApprovedCode, &B::ResponseText, &B::ResponseCode, &B::Authcode,
    &B::Hostlogkey,   &B::InstNumber,   &B::InstAmount,   &B::extReply,
    &B::message1,     &B::message2,     &B::message3,     &B::message4,
    &B::Point,        &B::PointTL,      &B::TPPoint,      &B::TPPointTL,
};

// Names a buffer for failure messages by its position in kAllBuffers.
const char* NameOf(const Buffer Buffers::*buffer) {
    static const char* const names[] = {
        "ApprovedCode", "ResponseText", "ResponseCode", "Authcode", "Hostlogkey", "InstNumber",
        "InstAmount",   "extReply",     "message1",     "message2", "message3",   "message4",
        "Point",        "PointTL",      "TPPoint",      "TPPointTL"};
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i)
        if (kAllBuffers[i] == buffer) return names[i];
    return "?";
}

// One row of the tables below: what the parser is given and what it must leave behind. The tables
// use kind 2 for card answers, 4 for card reversals, 6 for point requests and 7 for point
// reversals. Only outputs that change need an entry in expected.
struct AnswerCase {
    const char* name;
    int kind;
    const char* trancode;
    Answer answer;
    size_t length;  // bytes handed over; 0: the whole answer as written
    int result;
    Expected expected;  // every other output keeps what it held
    std::vector<Buffer Buffers::*> absent = {};
};

// The parser sees exactly `length` bytes on the heap, so a read past them
// is caught by the address sanitizer.
void Check(const AnswerCase& c) {
    // Failures carry the case's name, and as the checks are EXPECTs, one bad output does not hide
    // the others.
    SCOPED_TRACE(c.name);
    // A length other than 0 cuts the answer short and must not exceed the bytes written.
    const size_t length = c.length ? c.length : c.answer.bytes.size();
    std::vector<unsigned char> frame(c.answer.bytes.begin(), c.answer.bytes.begin() + length);
    Buffers buffers;
    buffers.absent = c.absent;
    CardTransactionInputs in;
    // Equals the echo in most answers; the cases named "other echo" differ from it and expect 181
    // where the echo is checked.
    in.reqno = "042";
    in.trancode = c.trancode;
    CCardTransaction record(c.kind);
    EXPECT_EQ(record.ParseAnswer(frame.data(), frame.size(), in, buffers.Outputs()), c.result);
    for (const Buffer Buffers::*buffer : kAllBuffers) {
        std::string want = (buffers.*buffer).Initial();
        // These two were cleared by the Buffers constructor, so untouched means empty for them and
        // question marks for the rest.
        if (buffer == &B::ResponseText || buffer == &B::ResponseCode) want = "";
        // There is no break on purpose: the last entry for a buffer wins, so a case can override a
        // value from kApprovedCardFields.
        for (const auto& [which, value] : c.expected)
            if (which == buffer) want = value;
        EXPECT_EQ((buffers.*buffer).Text(), want) << NameOf(buffer);
    }
}

std::string Blanks(size_t n) {
    return std::string(n, ' ');
}

const Expected kApprovedCardFields = {
    {&B::Authcode, "A1B2C3"},  {&B::Hostlogkey, "123456789012345678"},
    {&B::InstNumber, "03"},    {&B::InstAmount, "000000050000"},
    {&B::Point, "00002010"},   {&B::PointTL, "000000001234"},
    {&B::TPPoint, "00000200"}, {&B::TPPointTL, "000000000456"},
};

// Appends the case's own entries behind the shared ones. Since Check takes the last match, an
// entry in more replaces one in base.
Expected With(Expected base, Expected more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

const std::string kMessage1 = "  ILK   KAMPANYA" + Blanks(104);  // 120
const std::string kMessage4 = "DORDUNCU  MESAJ " + Blanks(104);  // 120

const AnswerCase kCardCases[] = {
    {"declined",
     2,
     "0",
     Answer("ABCDEFGH", "123", "05").At(14, " 0051 LIMIT"),
     0,
     100,
     {{&B::ApprovedCode, "0"},
      {&B::ResponseText, "ABCDEFGH12305 0051 LIMIT"},
      {&B::ResponseCode, "0051"}}},
    {"declined without a number",
     2,
     "0",
     Answer("ABCDEFGH", "123", "99").At(14, " RED: KART" + Blanks(20) + "TAIL-NOT-READ"),
     0,
     100,
     {{&B::ApprovedCode, "0"},
      {&B::ResponseText, "ABCDEFGH12399 RED: KART" + Blanks(16)},
      {&B::ResponseCode, "0999"}}},
    {"approved", 2, "0", CardAnswer("00"), 0, 100,
     With(kApprovedCardFields, {{&B::ApprovedCode, "1"}})},
    {"approved, points rounded", 2, "5",
     CardAnswer("00").At(84, "00000101").At(92, "000000").At(102, "0050").At(106, "0025"), 0, 100,
     With(kApprovedCardFields, {{&B::ApprovedCode, "1"}, {&B::Point, "00000076"}})},
    {"approved with a message", 2, "0",
     CardAnswer("01").At(142, "  NNNNN   KAMPANYA 0042  MESAJI" + Blanks(19) + "X"), 0, 100,
     With(kApprovedCardFields, {{&B::ApprovedCode, "2"},
                                {&B::ResponseText, "NNNNN   KAMPANYA 0042  MESAJI"},
                                {&B::ResponseCode, "0042"}})},
    {"messages 1 and 4", 2, "0",
     CardAnswer("00").At(144, "NYNNY").At(152, kMessage1).At(272, kMessage4), 0, 100,
     With(kApprovedCardFields, {{&B::ApprovedCode, "1"},
                                {&B::message1, "ILK KAMPANYA"},
                                {&B::message4, "DORDUNCU MESAJ"}})},
    {"message 4 without a message 1 buffer",
     2,
     "0",
     CardAnswer("00").At(144, "NYNNY").At(152, kMessage1).At(272, kMessage4),
     0,
     100,
     With(kApprovedCardFields, {{&B::ApprovedCode, "1"}, {&B::message4, "DORDUNCU MESAJ"}}),
     {&B::message1}},
    {"extReply then message 1", 2, "0",
     CardAnswer("00").At(144, "YYNNN").At(152, " EK  YANIT").At(162, kMessage1), 0, 100,
     With(kApprovedCardFields,
          {{&B::ApprovedCode, "1"}, {&B::extReply, "EK YANIT"}, {&B::message1, "ILK KAMPANYA"}})},
    {"message 1 behind an untaken extReply",
     2,
     "0",
     CardAnswer("00").At(144, "YYNNN").At(152, " EK  YANIT").At(162, kMessage1),
     0,
     100,
     With(kApprovedCardFields, {{&B::ApprovedCode, "1"}, {&B::message1, "ILK KAMPANYA"}}),
     {&B::extReply}},
    {"message ending with the answer", 2, "0", CardAnswer("00").At(144, "NYNNN").At(152, kMessage1),
     170, 100,
     With(kApprovedCardFields, {{&B::ApprovedCode, "1"}, {&B::message1, "ILK KAMPANYA"}})},
    {"short approved answer",
     2,
     "0",
     CardAnswer("00"),
     30,
     100,
     {{&B::ApprovedCode, "1"},
      {&B::Authcode, "A1B2C3"},
      {&B::Hostlogkey, "123456789"},
      {&B::InstNumber, ""},
      {&B::InstAmount, ""},
      {&B::Point, "00000000"},
      {&B::PointTL, ""},
      {&B::TPPoint, ""},
      {&B::TPPointTL, ""}}},
    {"answer of one byte",
     2,
     "0",
     CardAnswer("00"),
     1,
     100,
     {{&B::ApprovedCode, "0"}, {&B::ResponseText, ""}, {&B::ResponseCode, "0999"}}},
};

const AnswerCase kCardReversalCases[] = {
    {"reversed",
     4,
     "0",
     Answer("00000000", "042", "00").At(14, " IPTAL ONAYLANDI"),
     0,
     100,
     {{&B::ApprovedCode, "1"}}},
    {"reversed whatever the code",
     4,
     "0",
     Answer("00000000", "042", "77").At(14, std::string(26, '-') + "XONAYLANDIX"),
     0,
     100,
     {{&B::ApprovedCode, "1"}}},
    {"reversed, other echo",
     4,
     "0",
     Answer("00000000", "043", "00").At(14, " IPTAL ONAYLANDI"),
     0,
     181,
     {{&B::ApprovedCode, ""}}},
    {"approval text before offset 14",
     4,
     "0",
     Answer("00000000", "042", "0").At(13, "ONAYLANDI"),
     0,
     100,
     {{&B::ApprovedCode, "0"},
      {&B::ResponseText,
       "00000000042"
       "0ONAYLANDI"},
      {&B::ResponseCode, "0000"}}},
    {"approval text behind a zero byte",
     4,
     "0",
     Answer("00000000", "042", "05").At(14, "RED").At(18, "ONAYLANDI"),
     0,
     100,
     {{&B::ApprovedCode, "0"}, {&B::ResponseText, "0000000004205RED"}, {&B::ResponseCode, "0000"}}},
    {"declined, text from 15",
     4,
     "0",
     Answer("12345678", "042", "05").At(14, "XIPTAL EDILEMEZ: 0012 " + Blanks(16) + "ZZ"),
     0,
     100,
     {{&B::ApprovedCode, "0"},
      {&B::ResponseText, "IPTAL EDILEMEZ: 0012 " + Blanks(16) + "Z"},
      {&B::ResponseCode, "0012"}}},
    {"declined without a number",
     4,
     "0",
     Answer("1", "042", "05").At(15, "IPTAL EDILEMEZ"),
     0,
     100,
     {{&B::ApprovedCode, "0"}, {&B::ResponseText, "IPTAL EDILEMEZ"}}},
};

const AnswerCase kPointCases[] = {
    {"point usage",
     6,
     "PNTU",
     Answer("00000000", "042", "00")
         .At(14, "000001500")
         .At(23, "000000001500")
         .At(35, "000000700")
         .At(44, "000000000700")
         .At(56, "123456789012345678"),
     0,
     100,
     {{&B::ApprovedCode, "1"},
      {&B::Point, "000001500"},
      {&B::PointTL, "000000001500"},
      {&B::TPPoint, "000000700"},
      {&B::TPPointTL, "000000000700"},
      {&B::Hostlogkey, "123456789012345678"}}},
    {"point inquiry",
     6,
     "PNTI",
     Answer("00000000", "042", "00").At(14, "000001500").At(56, "123456789012345678"),
     0,
     100,
     {{&B::ApprovedCode, "1"},
      {&B::Point, "000001500"},
      {&B::PointTL, ""},
      {&B::TPPoint, ""},
      {&B::TPPointTL, ""},
      {&B::Hostlogkey, ""}}},
    {"point usage, other echo",
     6,
     "PNTU",
     Answer("00000000", "041", "00").At(14, "000001500"),
     0,
     181,
     {{&B::ApprovedCode, ""}}},
    {"refused, text from 56",
     6,
     "PNTU",
     Answer("00000001", "042", "01").At(56, "YETERSIZ PUAN 4440X"),
     0,
     100,
     {{&B::ApprovedCode, "0"},
      {&B::ResponseText, "YETERSIZ PUAN 4440"},
      {&B::ResponseCode, "001"}}},
    {"refused, text from 1",
     6,
     "PNTU",
     Answer("0000000A", "042", "01").At(14, " RED"),
     0,
     100,
     {{&B::ApprovedCode, "0"}, {&B::ResponseText, "0000000A04201 RED"}, {&B::ResponseCode, "001"}}},
    {"declined, 4440",
     6,
     "PNTI",
     Answer("00000009", "042", "05").At(16, "KART 0 4440 12"),
     0,
     100,
     {{&B::ApprovedCode, "0"}, {&B::ResponseText, "KART 0 4440 12"}, {&B::ResponseCode, "0444"}}},
    {"declined, a number",
     6,
     "PNTI",
     Answer("00000009", "042", "05").At(16, "KART:0051:X"),
     0,
     100,
     {{&B::ApprovedCode, "0"}, {&B::ResponseText, "KART:0051:X"}, {&B::ResponseCode, "0051"}}},
    {"declined, a word",
     6,
     "PNTI",
     Answer("00000009", "042", "05").At(16, "REDDEDILDI"),
     0,
     100,
     {{&B::ApprovedCode, "0"}, {&B::ResponseText, "REDDEDILDI"}, {&B::ResponseCode, "0444"}}},
    {"declined, no token",
     6,
     "PNTI",
     Answer("00000009", "042", "05").At(16, " : "),
     0,
     100,
     {{&B::ApprovedCode, "0"}, {&B::ResponseText, " : "}, {&B::ResponseCode, ""}}},
};

const AnswerCase kPointReversalCases[] = {
    {"reversed",
     7,
     "PNTV",
     Answer("00000000", "042", "00").At(14, "000001500").At(23, "000000000000"),
     0,
     100,
     {{&B::ApprovedCode, "1"}, {&B::Point, "1500"}, {&B::PointTL, "0"}}},
    {"reversed, other echo",
     7,
     "PNTV",
     Answer("00000000", "142", "00").At(14, "000001500"),
     0,
     181,
     {{&B::ApprovedCode, ""}}},
    {"code 01 is declined",
     7,
     "PNTV",
     Answer("00000009", "042", "01").At(16, "IPTAL YOK"),
     0,
     100,
     {{&B::ApprovedCode, "0"}, {&B::ResponseText, "IPTAL YOK"}, {&B::ResponseCode, "090"}}},
    {"declined, 4440",
     7,
     "PNTV",
     Answer("00000009", "042", "05").At(16, "0 4440"),
     0,
     100,
     {{&B::ApprovedCode, "0"}, {&B::ResponseText, "0 4440"}, {&B::ResponseCode, "0444"}}},
    {"declined from offset 1",
     7,
     "PNTV",
     Answer("        ", "042", "05"),
     0,
     100,
     {{&B::ApprovedCode, "0"},
      {&B::ResponseText, Blanks(8) + "04205"},
      {&B::ResponseCode, "0420"}}},
};

TEST(CardAnswer, ReadsCardAnswers) {
    for (const AnswerCase& c : kCardCases) Check(c);
}

TEST(CardAnswer, ReadsCardReversalAnswers) {
    for (const AnswerCase& c : kCardReversalCases) Check(c);
}

TEST(CardAnswer, ReadsPointAnswers) {
    for (const AnswerCase& c : kPointCases) Check(c);
}

TEST(CardAnswer, ReadsPointReversalAnswers) {
    for (const AnswerCase& c : kPointReversalCases) Check(c);
}

TEST(CardAnswer, OtherKindsOnlyClearTheApprovalFlag) {
    // The answer is a complete approval, so any field read for this kind would show up as a
    // changed buffer. Only ApprovedCode may change, to an empty text.
    Check({"kind 3", 3, "0", CardAnswer("00"), 0, 100, {{&B::ApprovedCode, ""}}});
}

// The driver may hand over null for any output its export does not have.
TEST(CardAnswer, WritesNoNullOutput) {
    // Gathers the rows of all four tables by pointer; the tables are static, so the pointers stay
    // valid.
    const std::vector<const AnswerCase*> all = [] {
        std::vector<const AnswerCase*> v;
        for (const AnswerCase& c : kCardCases) v.push_back(&c);
        for (const AnswerCase& c : kCardReversalCases) v.push_back(&c);
        for (const AnswerCase& c : kPointCases) v.push_back(&c);
        for (const AnswerCase& c : kPointReversalCases) v.push_back(&c);
        return v;
    }();
    for (const AnswerCase* c : all) {
        CardTransactionInputs in;
        in.reqno = "042";
        in.trancode = c->trancode;
        CCardTransaction record(c->kind);
        // Passes the whole answer and ignores the row's length. The rows that shorten their answer
        // expect 100 at full length too, so the results still hold.
        const std::vector<unsigned char> frame(c->answer.bytes.begin(), c->answer.bytes.end());
        // With no output to compare, the result is the check, along with the parser not writing
        // through a null pointer.
        EXPECT_EQ(record.ParseAnswer(frame.data(), frame.size(), in, CardTransactionOutputs{}),
                  c->result)
            << c->name;
    }
}

// Answers of any content and length stay inside the answer and inside the
// caller's buffers of their minimum sizes (the address sanitizer watches).
TEST(CardAnswer, StaysInsideTheAnswerAndTheBuffersWhateverTheHostSends) {
    // A braced list of characters gets no terminator, so sizeof counts just the nine listed, the
    // zero byte among them. They favour what the parser looks for: flags, digits, separators and
    // text ends.
    const char alphabet[] = {'0', '1', 'Y', 'N', ' ', ':', 'A', '\0', '4'};
    // The fixed seed gives the same frames on every run, so the round number in a failure is
    // enough to find its frame again.
    std::mt19937 random(20261222);
    for (int round = 0; round < 2000; ++round) {
        // Lengths run from 0 to 699, so empty answers and ones that end inside a field both occur.
        std::vector<unsigned char> frame(random() % 700);
        for (unsigned char& b : frame) b = alphabet[random() % sizeof alphabet];
        // Two random characters are rarely both '0', so about half of the frames that are long
        // enough get the code 00 set, to reach the approval paths more often.
        if (frame.size() > 14 && random() % 2) frame[12] = frame[13] = '0';
        Buffers buffers;
        CardTransactionInputs in;
        in.reqno = "042";
        // The request type changes with a period of 3 and the kind with a period of 4, so within
        // 12 rounds each kind meets both types.
        in.trancode = round % 3 ? "PNTU" : "PNTI";
        const int kinds[] = {kKindCardTransaction, kKindCardReversal, kKindPointTransaction,
                             kKindPointReversal};
        CCardTransaction record(kinds[round % 4]);
        const int result = record.ParseAnswer(frame.data(), frame.size(), in, buffers.Outputs());
        // Any content must end in one of the two known results; what the outputs hold is not
        // compared here.
        EXPECT_TRUE(result == 100 || result == 181) << round;
    }
}

// Point answers write 9 and 12 host bytes into Point, PointTL, TPPoint and
// TPPointTL and 18 into Hostlogkey; each output still ends within its
// documented minimum size. The buffers are exactly that size on the heap and
// hold no terminator of their own, so a missing one reads past them.
TEST(CardAnswer, PointAnswersTerminateEveryOutputWithinItsMinimumSize) {
    // Names an output through a member pointer, so that one loop can allocate, fill and check
    // buffers of different sizes.
    struct Output {
        char* CardTransactionOutputs::*field;
        size_t size;
    };
    // The expected texts of each case are matched to this list by index, so the two orders must
    // stay the same.
    const Output outputs[] = {
        {&CardTransactionOutputs::Point, 10},      {&CardTransactionOutputs::PointTL, 13},
        {&CardTransactionOutputs::TPPoint, 10},    {&CardTransactionOutputs::TPPointTL, 13},
        {&CardTransactionOutputs::Hostlogkey, 19},
    };
    struct PointCase {
        int kind;
        const char* pointtype;
        std::vector<std::string> expected;  // in the order of outputs; empty: not written
    };
    // The five fields follow one another without a gap from offset 14 to 74, and none holds a zero
    // byte. A copy that relied on the answer for its terminator would run on into the next field.
    const Answer answer = Answer("00000000", "042", "00")
                              .At(14, "123456789")
                              .At(23, "123456789012")
                              .At(35, "987654321")
                              .At(44, "210987654321")
                              .At(56, "123456789P12345678");
    // PNTR differs from PNTU in the last entry: Hostlogkey is handed over but must come back as an
    // empty text, terminator included. The empty entries of PNTV belong to null outputs and are
    // skipped.
    const PointCase cases[] = {
        {6,
         "PNTU",
         {"123456789", "123456789012", "987654321", "210987654321", "123456789P12345678"}},
        {6, "PNTR", {"123456789", "123456789012", "987654321", "210987654321", ""}},
        {7, "PNTV", {"123456789", "123456789012", "", "", ""}},
    };
    for (const PointCase& c : cases) {
        SCOPED_TRACE(c.pointtype);
        std::vector<std::unique_ptr<char[]>> buffers;
        CardTransactionOutputs out;
        char approved[2];
        out.ApprovedCode = approved;
        for (const Output& o : outputs) {
            buffers.emplace_back(new char[o.size]);
            // Fills the buffer to its last byte, so any terminator found later was written by the
            // parser.
            std::memset(buffers.back().get(), 'Z', o.size);
            out.*o.field = buffers.back().get();
        }
        // A point reversal is called without these three outputs, so the loop below passes over
        // them.
        if (c.kind == 7) out.TPPoint = out.TPPointTL = out.Hostlogkey = nullptr;
        std::vector<unsigned char> frame(answer.bytes.begin(), answer.bytes.end());
        CardTransactionInputs in;
        in.reqno = "042";
        in.trancode = c.pointtype;
        EXPECT_EQ(CCardTransaction(c.kind).ParseAnswer(frame.data(), frame.size(), in, out), 100);
        EXPECT_STREQ(approved, "1");
        for (size_t i = 0; i < std::size(outputs); ++i) {
            const char* buffer = out.*outputs[i].field;
            if (buffer == nullptr) continue;
            // This has to be an ASSERT: building a string from a buffer without a terminator would
            // read past its end.
            ASSERT_NE(std::memchr(buffer, 0, outputs[i].size), nullptr) << i;
            EXPECT_EQ(std::string(buffer), c.expected[i]) << i;
        }
    }
}

// The host's point figures can add up to more than Point's 10 bytes hold
// in "%08d"; the figure stops at the largest that fits.
TEST(CardAnswer, AHugePointsFigureStaysInsidePoint) {
    // By the sum shown at kApprovedCardFields these fields come to about 19,999 million, eleven
    // digits and more than a 32-bit integer holds.
    Answer answer =
        CardAnswer("00").At(84, "99999999").At(92, "999999").At(102, "9999").At(106, "9999");
    std::vector<unsigned char> frame(answer.bytes.begin(), answer.bytes.end());
    std::unique_ptr<char[]> point(new char[10]);
    std::memset(point.get(), 'Z', 10);
    char approved[2];
    CardTransactionOutputs out;
    out.ApprovedCode = approved;
    out.Point = point.get();
    CardTransactionInputs in;
    in.reqno = "042";
    EXPECT_EQ(CCardTransaction(2).ParseAnswer(frame.data(), frame.size(), in, out), 100);
    // Nine nines and the terminator fill the 10 bytes exactly.
    EXPECT_EQ(std::string(point.get()), "999999999");
}

// Point is the figure as "%08d" writes it: the sign first and zeros behind
// it, at least eight characters; below the smallest that fits it stops there.
TEST(CardAnswer, PointIsWrittenAsEightDigitsWithItsSign) {
    struct Case {
        const char* base;
        const char* extra;
        const char* factor1;
        const char* point;
    } cases[] = {
        {"00001000", "000000", "0100", "00001000"},  {"00000000", "000007", "0000", "00000007"},
        {"00000000", "-00005", "0000", "-0000005"},  {"00000000", "-99999", "0000", "-0099999"},
        {"-9999999", "000000", "9999", "-99999999"},
    };
    for (const Case& c : cases) {
        Answer answer =
            CardAnswer("00").At(84, c.base).At(92, c.extra).At(102, c.factor1).At(106, "0000");
        std::vector<unsigned char> frame(answer.bytes.begin(), answer.bytes.end());
        char point[10];
        std::memset(point, 'Z', sizeof point);
        char approved[2];
        CardTransactionOutputs out;
        out.ApprovedCode = approved;
        out.Point = point;
        CardTransactionInputs in;
        in.reqno = "042";
        EXPECT_EQ(CCardTransaction(2).ParseAnswer(frame.data(), frame.size(), in, out), 100);
        ASSERT_NE(std::memchr(point, 0, sizeof point), nullptr) << c.base << c.extra;
        EXPECT_STREQ(point, c.point) << c.base << " " << c.extra << " " << c.factor1;
    }
}

struct TokenCase {
    const char* text;
    const char* code;
};

// Blanks and colons separate tokens, and the first one whose number is not zero is copied as text,
// not as its value: -7X and 1e3 stay as written, and 12345 is cut to 1234. ABCDEFGH12305 starts
// with letters and counts as zero, as do 0.0 and -0. If no token is left, the code is 0999.
const TokenCase kTokenCases[] = {
    {"ABCDEFGH12305 0051 LIMIT", "0051"},
    {"NO:NUMBER HERE", "0999"},
    {"::  12345::", "1234"},
    {"0 0.0 00 -0", "0999"},
    {"0.5", "0.5"},
    {"-7X", "-7X"},
    {"1e3", "1e3"},
    {"\t 5", "5"},  // a token of white space alone has no value of its own
    {"", "0999"},
};

TEST(CardAnswer, FindsTheFirstNonZeroToken) {
    for (const TokenCase& c : kTokenCases) {
        // Four characters and a terminator, the same size as ResponseCode. The question marks show
        // up in the comparison if the function writes nothing, as the empty text must still give
        // 0999.
        char code[5] = "????";
        FirstNumericToken(c.text, code);
        EXPECT_STREQ(code, c.code) << c.text;
    }
}

}  // namespace
}  // namespace poscomm
