// The host's answers to card and point requests. Every field is read through
// one reader that never looks past the bytes the answer holds: a field that
// lies beyond them reads as zero bytes, so a short answer leaves its outputs
// empty.

#include <climits>
#include <cstddef>
#include <cstring>

#include "poscomm/api/poscomm.h"
#include "poscomm/card/card_texts.h"
#include "poscomm/card/card_transaction.h"
#include "poscomm/framing/answer_reader.h"
#include "poscomm/util/response_code_token.h"
#include "poscomm/util/util.h"

namespace poscomm {

namespace {

using Out = CardTransactionOutputs;

// Where an answer's fields go: the head's own buffers, the caller's outputs
// and the figures of the points calculation. A null place is passed over.
struct CardAnswer {
    char* leading;
    char* echo;
    char* code;
    char* ResponseText;
    char* Authcode;
    char* Hostlogkey;
    char* InstNumber;
    char* InstAmount;
    char* base;
    char* extra;
    char* factor1;
    char* factor2;
    char* Point;
    char* PointTL;
    char* TPPoint;
    char* TPPointTL;
    char* extReply;
    char* message1;
    char* message2;
    char* message3;
    char* message4;
    bool pointUsage;  // a point usage's answer carries its host log key
};
using F = MessageField<CardAnswer>;
using A = CardAnswer;

bool IsPointUsage(const CardAnswer& a) {
    return a.pointUsage;
}

// clang-format off
// Every answer starts with STX and this head:
constexpr F kAnswerHead[] = {
    F::Skipped("stx",                   1),               //  0
    F::Text("leading characters",       8, &A::leading),  //  1
    F::Number("reqno echo",             3, &A::echo),     //  9
    F::Text("answer code",              2, &A::code),     // 12
};
constexpr int kBodyOffset = LayoutWidth(kAnswerHead);
static_assert(FieldOffset(kAnswerHead, 2) == 9 && FieldOffset(kAnswerHead, 3) == 12 &&
                  kBodyOffset == 14, "answer head");
// A declined answer's text, over the head and what follows it.
constexpr F kHeaderText[] = {
    F::Skipped("stx",                   1),                    //  0
    F::Text("header text",             39, &A::ResponseText),  //  1
};

// Card answer, approved ("00" or "01"), from 14; the figures of the points go
// to the points calculation, the rest to the caller's outputs. From 142: two
// reserved bytes, then the presence flags of the optional blocks (extReply,
// then message1 to message4; three unused); the blocks follow one another
// from 152, each present one in flag order.
constexpr F kApprovedCard[] = {
    F::Skipped("gap",                    1),                   //  14
    F::Text("authorisation code",        6, &A::Authcode),     //  15
    F::Text("host log key",             18, &A::Hostlogkey),   //  21
    F::Number("instalment count",        2, &A::InstNumber),   //  39
    F::Number("instalment amount",      12, &A::InstAmount),   //  41
    F::Skipped("reserved",              31),                   //  53
    F::Number("point base",              8, &A::base),         //  84
    F::Number("extra points",            6, &A::extra),        //  92
    F::Skipped("reserved",               4),                   //  98
    F::Number("first point factor",      4, &A::factor1),      // 102
    F::Number("second point factor",     4, &A::factor2),      // 106
    F::Number("point value in money",   12, &A::PointTL),      // 110
    F::Number("TP points",               8, &A::TPPoint),      // 122
    F::Number("TP point value in money",12, &A::TPPointTL),    // 130
    F::Skipped("reserved",               2),                   // 142
    F::Flags("flags",                    8),                   // 144
    F::Flagged(F::Text("extReply",      10, &A::extReply), 0), // 152
    F::Flagged(F::Text("message1",     120, &A::message1), 1),
    F::Flagged(F::Text("message2",     120, &A::message2), 2),
    F::Flagged(F::Text("message3",     120, &A::message3), 3),
    F::Flagged(F::Text("message4",     120, &A::message4), 4),
};
constexpr int kBlockCount = 5;
constexpr int kApprovedCardEnd = FieldOffset(kApprovedCard, 14, kBodyOffset);
static_assert(FieldOffset(kApprovedCard, 1, kBodyOffset) == 15 &&
                  FieldOffset(kApprovedCard, 6, kBodyOffset) == 84 &&
                  FieldOffset(kApprovedCard, 11, kBodyOffset) == 110 && kApprovedCardEnd == 142 &&
                  FieldOffset(kApprovedCard, 15, kBodyOffset) == 144 &&
                  FieldOffset(kApprovedCard, 16, kBodyOffset) == 152,
              "approved card answer");
// Answer code "01": the message text over the flags, read trimmed.
constexpr F kMessageText[] = {
    F::Skipped("head and approval", kApprovedCardEnd),  //   0
    F::Text("message text",     50, &A::ResponseText),  // 142
};

// Point answer, approved, from 14:
constexpr F kApprovedPointAnswer[] = {
    F::Number("points",                  9, &A::Point),      // 14
    F::Number("point value in money",   12, &A::PointTL),    // 23
    F::Number("TP points",               9, &A::TPPoint),    // 35
    F::Number("TP point value in money",12, &A::TPPointTL),  // 44
    F::When(F::Text("host log key",     18, &A::Hostlogkey), IsPointUsage),  // 56
};
constexpr int kPointHostLogKeyOffset = FieldOffset(kApprovedPointAnswer, 4, kBodyOffset);
static_assert(kPointHostLogKeyOffset == 56, "approved point answer");
constexpr int kPointHostLogKeyClear = kApprovedPointAnswer[4].width;
// Answer code "01": a refusal text where the host log key would be.
constexpr F kPointRefusalText[] = {
    F::Skipped("head and figures", kPointHostLogKeyOffset),  //  0
    F::Text("refusal text",     18, &A::ResponseText),       // 56
};
// Any other answer code, from 14: two blanks, then the text.
constexpr F kPointDeclineText[] = {
    F::Skipped("head",          kBodyOffset),          //  0
    F::Skipped("blanks",         2),                   // 14
    F::Text("decline text",     38, &A::ResponseText), // 16
};
static_assert(FieldOffset(kPointDeclineText, 2) == 16, "declined point answer");

// Point reversal answer, approved, from 14:
constexpr F kApprovedPointReversalAnswer[] = {
    F::Number("points",                  9, &A::Point),    // 14
    F::Number("point value in money",   12, &A::PointTL),  // 23
};

// Card reversal answer: approved when the text holds "ONAYLANDI" from 14 on;
// else, from 14, one byte, then the text.
constexpr const char* kApprovalText = "ONAYLANDI";
constexpr F kReversalDeclineText[] = {
    F::Skipped("head",          kBodyOffset),          //  0
    F::Skipped("gap",            1),                   // 14
    F::Text("decline text",     38, &A::ResponseText), // 15
};
static_assert(FieldOffset(kReversalDeclineText, 2) == 15, "declined card reversal answer");
constexpr const char* kPointRefusalCode = "001";  // answer code "01"
constexpr const char* kPointZeroCode = "0444";    // a declined text of zero tokens only
constexpr const char* kPointReversalZeroCode = "090";
constexpr size_t kPointsWidth = 8;
constexpr int kLargestPoints = 999999999;  // the most that Point's 10 bytes show
constexpr int kSmallestPoints = -99999999;

// Point as "%08d" writes it: at least eight characters, the sign first and
// zeros behind it, and the terminator; written here without the formatter,
// which would cost more than the rest of the answer's reading. The figure
// lies between kSmallestPoints and kLargestPoints, so it takes at most nine
// characters.
void WritePoints(char* point, int shown) {
    const bool negative = shown < 0;
    unsigned value = negative ? 0u - static_cast<unsigned>(shown) : static_cast<unsigned>(shown);
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    const int least = static_cast<int>(kPointsWidth) - (negative ? 1 : 0);
    const int width = count < least ? least : count;
    int at = 0;
    if (negative) point[at++] = '-';
    for (int i = 0; i < width; ++i) point[at++] = i < width - count ? '0' : digits[width - 1 - i];
    point[at] = '\0';
}

constexpr size_t kDeclineTextClear = 40;
// What an answer comes to: its result and the ApprovedCode it gives, which
// ParseAnswer writes once.
struct Verdict {
    int result;
    const char* approvedCode;
};
constexpr Verdict kDeclined = {QEL_RESULT_EXCHANGE_COMPLETED, "0"};
constexpr Verdict kApproved = {QEL_RESULT_EXCHANGE_COMPLETED, "1"};
constexpr Verdict kApprovedWithMessage = {QEL_RESULT_EXCHANGE_COMPLETED, "2"};
constexpr Verdict kNoVerdict = {QEL_RESULT_EXCHANGE_COMPLETED, ""};  // a kind with no answer
constexpr Verdict kEchoMismatch = {QEL_RESULT_INVALID_REQNO, ""};    // not our answer

void Put(char* output, const char* text) {
    if (output) std::strcpy(output, text);
}

// An answer as its tables read it: from its first byte, every field as the
// host sent it (blanks included), never past the frame's first ETX.
class CardAnswerReader {
  public:
    CardAnswerReader(const AnswerReader& bytes, const Out& out)
        : bytes(bytes),
          // In CardAnswer's order: the head's own buffers, the caller's outputs
          // and the figures of the points calculation.
          places{leading, echo, code, out.ResponseText, out.Authcode, out.Hostlogkey,
                 out.InstNumber, out.InstAmount, base, extra, factor1, factor2, out.Point,
                 out.PointTL, out.TPPoint, out.TPPointTL, out.extReply, Wanted(out.message1),
                 Wanted(out.message2), Wanted(out.message3), Wanted(out.message4), false} {
        Read(kAnswerHead);
    }

    template <std::size_t N>
    AnswerReader Read(const F (&rows)[N], int from = 0) {
        AnswerReader reader = bytes;
        reader.MoveTo(from);
        ReadMessage(reader, rows, places, Blanks::Kept);
        return reader;
    }

    // answerCode: two characters.
    bool AnswerCodeIs(const char (&answerCode)[3]) const {
        return std::memcmp(code, answerCode, sizeof code) == 0;
    }
    // reqno: three characters, all of them in the answer.
    bool EchoMatches(const char* reqno) const {
        return reqno && echo[0] && echo[1] && echo[2] &&
               std::strncmp(echo, reqno, sizeof echo) == 0;
    }
    // The figure of the leading characters (read as the host sent them).
    long LeadingValue() const { return TextToInt(leading); }
    int Points() const { return CalculatePoints(base, factor1, factor2, extra); }
    const CardAnswer& Places() const { return places; }
    void SetPointUsage(bool usage) { places.pointUsage = usage; }

  private:
    // A message buffer whose first byte is zero is left alone.
    static char* Wanted(char* message) { return message && message[0] != '\0' ? message : nullptr; }

    const AnswerReader& bytes;
    char leading[9] = {};
    char echo[4] = {};
    char code[3] = {};
    char base[9] = {};
    char extra[7] = {};
    char factor1[5] = {};
    char factor2[5] = {};
    CardAnswer places;
};

// Declined texts of the reversal and point answers: from offset 1 when the
// leading characters have the value 0, else from the kind's own place.
template <std::size_t N>
void ReadDeclineText(CardAnswerReader& answer, const F (&elsewhere)[N], const Out& out) {
    if (!out.ResponseText) return;
    std::memset(out.ResponseText, 0, kDeclineTextClear);
    if (answer.LeadingValue() == 0) {
        answer.Read(kHeaderText);
    } else {
        answer.Read(elsewhere);
    }
}

// Response code of a declined point or point-reversal answer: the first
// non-zero token ("4440" stands for "0444"); a text of zero-valued tokens
// only gives the kind's own code; a text without tokens an empty code.
void PointResponseCode(const char* text, const char* zeroCode, char* output) {
    if (!output) return;
    const NumericTokenScan scan = ScanNumericTokens(text);
    if (scan.found)
        Put(output, std::strcmp(scan.token, "4440") == 0 ? "0444" : scan.token);
    else
        Put(output, scan.anyToken ? zeroCode : "");
}

// A declined point or point-reversal answer; zeroCode is the kind's code for
// a text whose tokens are all zero.
Verdict DeclinePointAnswer(CardAnswerReader& answer, const Out& out, const char* zeroCode) {
    ReadDeclineText(answer, kPointDeclineText, out);
    PointResponseCode(out.ResponseText, zeroCode, out.ResponseCode);
    return kDeclined;
}

Verdict ParseCardAnswer(CardAnswerReader& answer, const Out& out) {
    const bool approved = answer.AnswerCodeIs("00");
    const bool withMessage = answer.AnswerCodeIs("01");
    if (!approved && !withMessage) {
        answer.Read(kHeaderText);
        if (out.ResponseCode) FirstNumericToken(out.ResponseText, out.ResponseCode);
        return kDeclined;
    }

    // The optional blocks follow one another in flag order; each present
    // block moves the position on, whether or not the caller takes it.
    const AnswerReader blocks = answer.Read(kApprovedCard, kBodyOffset);
    char* const wanted[kBlockCount] = {answer.Places().extReply, answer.Places().message1,
                                       answer.Places().message2, answer.Places().message3,
                                       answer.Places().message4};
    for (int i = 0; i < kBlockCount; ++i)
        if (wanted[i] && blocks.Flagged(i)) NormaliseBlanks(wanted[i]);
    if (out.Point) {
        std::memset(out.Point, 0, kPointsWidth + 1);
        // Point holds 9 characters and its terminator: a figure beyond them
        // stops at the largest one that fits rather than losing its last digits.
        const int points = answer.Points();
        const int shown = points > kLargestPoints    ? kLargestPoints
                          : points < kSmallestPoints ? kSmallestPoints
                                                     : points;
        WritePoints(out.Point, shown);
    }

    if (approved) return kApproved;
    if (out.ResponseText) {
        answer.Read(kMessageText);
        TrimBlanks(out.ResponseText);
        if (out.ResponseCode) FirstNumericToken(out.ResponseText, out.ResponseCode);
    }
    return kApprovedWithMessage;
}

Verdict ParseCardReversalAnswer(const AnswerReader& bytes, CardAnswerReader& answer,
                                const CardTransactionInputs& in, const Out& out) {
    if (bytes.Contains(kBodyOffset, kApprovalText)) {
        return answer.EchoMatches(in.reqno) ? kApproved : kEchoMismatch;
    }
    ReadDeclineText(answer, kReversalDeclineText, out);
    if (out.ResponseCode) {
        const NumericTokenScan scan = ScanNumericTokens(out.ResponseText);
        if (scan.found) Put(out.ResponseCode, scan.token);
    }
    return kDeclined;
}

Verdict ParsePointAnswer(CardAnswerReader& answer, const CardTransactionInputs& in,
                         const Out& out) {
    if (answer.AnswerCodeIs("00")) {
        if (!answer.EchoMatches(in.reqno)) return kEchoMismatch;
        if (out.Hostlogkey) std::memset(out.Hostlogkey, 0, kPointHostLogKeyClear);
        answer.SetPointUsage(card_texts::Equals(in.trancode, "PNTU"));
        answer.Read(kApprovedPointAnswer, kBodyOffset);
        return kApproved;
    }
    if (answer.AnswerCodeIs("01")) {
        ReadDeclineText(answer, kPointRefusalText, out);
        Put(out.ResponseCode, kPointRefusalCode);
        return kDeclined;
    }
    return DeclinePointAnswer(answer, out, kPointZeroCode);
}

Verdict ParsePointReversalAnswer(CardAnswerReader& answer, const CardTransactionInputs& in,
                                 const Out& out) {
    if (answer.AnswerCodeIs("00")) {
        if (!answer.EchoMatches(in.reqno)) return kEchoMismatch;
        answer.Read(kApprovedPointReversalAnswer, kBodyOffset);
        if (out.Point) StripLeading(out.Point, '0');
        if (out.PointTL) StripLeading(out.PointTL, '0');
        return kApproved;
    }
    return DeclinePointAnswer(answer, out, kPointReversalZeroCode);
}

}  // namespace

int CCardTransaction::ParseAnswer(const unsigned char* answer, size_t length,
                                  const CardTransactionInputs& in,
                                  const CardTransactionOutputs& out) const {
    const AnswerReader reader = AnswerReader::ToFirstETX(
        reinterpret_cast<const char*>(answer),
        static_cast<int>(length < INT_MAX ? length : static_cast<size_t>(INT_MAX)));
    CardAnswerReader fields(reader, out);
    const Verdict verdict = [&] {
        switch (kind) {
            case kKindCardTransaction:
                return ParseCardAnswer(fields, out);
            case kKindCardReversal:
                return ParseCardReversalAnswer(reader, fields, in, out);
            case kKindPointTransaction:
                return ParsePointAnswer(fields, in, out);
            case kKindPointReversal:
                return ParsePointReversalAnswer(fields, in, out);
            default:
                return kNoVerdict;
        }
    }();
    Put(out.ApprovedCode, verdict.approvedCode);
    return verdict.result;
}

}  // namespace poscomm
