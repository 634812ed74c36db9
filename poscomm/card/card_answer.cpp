// The host's answers to card and point requests. Every field is read through
// one reader that never looks past the bytes the answer holds: a field that
// lies beyond them reads as zero bytes, so a short answer leaves its outputs
// empty.

#include <climits>
#include <cstdio>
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
using K = FieldKind;

// clang-format off
// Every answer starts with STX and this head:
constexpr FieldLayout kAnswerHead[] = {
    {"stx",                1, K::Bytes},   //  0
    {"leading characters", 8, K::Text},    //  1
    {"reqno echo",         3, K::Number},  //  9
    {"answer code",        2, K::Text},    // 12
};
constexpr int kLeadingOffset = FieldOffset(kAnswerHead, 1);
constexpr int kEchoOffset = FieldOffset(kAnswerHead, 2);
constexpr int kAnswerCodeOffset = FieldOffset(kAnswerHead, 3);
constexpr int kBodyOffset = LayoutWidth(kAnswerHead);
static_assert(kEchoOffset == 9 && kAnswerCodeOffset == 12 && kBodyOffset == 14, "answer head");
// A declined answer's text, over the head and what follows it.
constexpr FieldLayout kHeaderText = {"header text", 39, K::Text};  // 1

// Card answer, approved ("00" or "01"), from 14; the figures of the points go
// to the points calculation, the rest to the caller's outputs.
struct CardApproval {
    const Out& out;
    char base[9];
    char extra[7];
    char factor1[5];
    char factor2[5];
};
constexpr AnswerField<CardApproval> kApprovedCardAnswer[] = {
    {{"gap",                     1, K::Bytes},  nullptr},                                                  //  14
    {{"authorisation code",      6, K::Text},   [](CardApproval& a) { return a.out.Authcode; }},          //  15
    {{"host log key",           18, K::Text},   [](CardApproval& a) { return a.out.Hostlogkey; }},        //  21
    {{"instalment count",        2, K::Number}, [](CardApproval& a) { return a.out.InstNumber; }},        //  39
    {{"instalment amount",      12, K::Number}, [](CardApproval& a) { return a.out.InstAmount; }},        //  41
    {{"reserved",               31, K::Bytes},  nullptr},                                                  //  53
    {{"point base",              8, K::Number}, [](CardApproval& a) -> char* { return a.base; }},         //  84
    {{"extra points",            6, K::Number}, [](CardApproval& a) -> char* { return a.extra; }},        //  92
    {{"reserved",                4, K::Bytes},  nullptr},                                                  //  98
    {{"first point factor",      4, K::Number}, [](CardApproval& a) -> char* { return a.factor1; }},      // 102
    {{"second point factor",     4, K::Number}, [](CardApproval& a) -> char* { return a.factor2; }},      // 106
    {{"point value in money",   12, K::Number}, [](CardApproval& a) { return a.out.PointTL; }},           // 110
    {{"TP points",               8, K::Number}, [](CardApproval& a) { return a.out.TPPoint; }},           // 122
    {{"TP point value in money",12, K::Number}, [](CardApproval& a) { return a.out.TPPointTL; }},         // 130
};
constexpr int kApprovedCardEnd = LayoutWidth(kApprovedCardAnswer) + kBodyOffset;
static_assert(FieldOffset(kApprovedCardAnswer, 1, kBodyOffset) == 15 &&
                  FieldOffset(kApprovedCardAnswer, 6, kBodyOffset) == 84 &&
                  FieldOffset(kApprovedCardAnswer, 11, kBodyOffset) == 110 &&
                  kApprovedCardEnd == 142,
              "approved card answer");
// From 142: two reserved bytes, then the presence flags of the optional
// blocks (extReply, then message1 to message4; three unused); the blocks
// follow one another from 152, each present one in flag order.
constexpr FieldLayout kCardFlags[] = {
    {"reserved",  2, K::Bytes},  // 142
    {"flags",     8, K::Text},   // 144
};
constexpr int kPresenceFlags = FieldOffset(kCardFlags, 1, kApprovedCardEnd);
constexpr int kOptionalBlocks = LayoutWidth(kCardFlags) + kApprovedCardEnd;
static_assert(kPresenceFlags == 144 && kOptionalBlocks == 152, "card answer flags");
constexpr FieldLayout kExtReplyBlock = {"extReply", 10, K::Text};
constexpr FieldLayout kMessageBlock = {"message", 120, K::Text};
// Answer code "01": the message text over the flags, read trimmed.
constexpr FieldLayout kMessageText = {"message text", 50, K::Text};  // 142
constexpr int kMessageTextOffset = kApprovedCardEnd;

// Point answer, approved, from 14:
constexpr AnswerField<const Out> kApprovedPointAnswer[] = {
    {{"points",                  9, K::Number}, [](const Out& o) { return o.Point; }},      // 14
    {{"point value in money",   12, K::Number}, [](const Out& o) { return o.PointTL; }},    // 23
    {{"TP points",               9, K::Number}, [](const Out& o) { return o.TPPoint; }},    // 35
    {{"TP point value in money",12, K::Number}, [](const Out& o) { return o.TPPointTL; }},  // 44
};
constexpr int kPointHostLogKeyOffset = LayoutWidth(kApprovedPointAnswer) + kBodyOffset;
static_assert(kPointHostLogKeyOffset == 56, "approved point answer");
constexpr FieldLayout kPointUsageHostLogKey = {"host log key", 18, K::Text};  // 56, point usage only
// Answer code "01": a refusal text where the host log key would be.
constexpr FieldLayout kPointRefusalText = {"refusal text", 18, K::Text};    // 56
// Any other answer code, from 14: two blanks, then the text.
constexpr FieldLayout kPointDecline[] = {
    {"blanks",        2, K::Bytes},  // 14
    {"decline text", 38, K::Text},   // 16
};
constexpr const FieldLayout& kPointDeclineText = kPointDecline[1];
constexpr int kPointDeclineTextOffset = FieldOffset(kPointDecline, 1, kBodyOffset);
static_assert(kPointDeclineTextOffset == 16, "declined point answer");

// Point reversal answer, approved, from 14:
constexpr AnswerField<const Out> kApprovedPointReversalAnswer[] = {
    {{"points",                  9, K::Number}, [](const Out& o) { return o.Point; }},      // 14
    {{"point value in money",   12, K::Number}, [](const Out& o) { return o.PointTL; }},    // 23
};

// Card reversal answer: approved when the text holds "ONAYLANDI" from 14 on;
// else, from 14, one byte, then the text.
constexpr int kApprovalSearchStart = kBodyOffset;
constexpr const char* kApprovalText = "ONAYLANDI";
constexpr FieldLayout kReversalDecline[] = {
    {"gap",           1, K::Bytes},  // 14
    {"decline text", 38, K::Text},   // 15
};
constexpr const FieldLayout& kReversalDeclineText = kReversalDecline[1];
constexpr int kReversalDeclineTextOffset = FieldOffset(kReversalDecline, 1, kBodyOffset);
static_assert(kReversalDeclineTextOffset == 15, "declined card reversal answer");
// clang-format on

constexpr const char* kPointRefusalCode = "001";  // answer code "01"
constexpr const char* kPointZeroCode = "0444";    // a declined text of zero tokens only
constexpr const char* kPointReversalZeroCode = "090";
constexpr size_t kPointsWidth = 8;
constexpr int kLargestPoints = 999999999;  // the most that Point's 10 bytes show
constexpr int kSmallestPoints = -99999999;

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

// Every field is read as the host sent it (blanks included), never past the
// frame's first ETX.
void Copy(const AnswerReader& answer, int offset, const FieldLayout& field, char* output) {
    answer.Read(offset, field, output, Blanks::Kept);
}

void Put(char* output, const char* text) {
    if (output) std::strcpy(output, text);
}

bool EchoMatches(const AnswerReader& answer, const char* reqno) {
    const int width = kAnswerHead[2].width;
    return reqno && std::strlen(reqno) == static_cast<size_t>(width) &&
           answer.Holds(kEchoOffset, reqno, width);
}

bool AnswerCodeIs(const AnswerReader& answer, const char* code) {
    return answer.Holds(kAnswerCodeOffset, code, kAnswerHead[3].width);
}

// The figure of the leading characters (read as the host sent them).
long LeadingValue(const AnswerReader& answer) {
    char text[16];
    Copy(answer, kLeadingOffset, kAnswerHead[1], text);
    return TextToInt(text);
}

// Declined texts of the reversal and point answers: from offset 1 when the
// leading characters have the value 0, else from the kind's own place.
void CopyDeclineText(const AnswerReader& answer, int offset, const FieldLayout& elsewhere,
                     const Out& out) {
    if (!out.ResponseText) return;
    std::memset(out.ResponseText, 0, kDeclineTextClear);
    if (LeadingValue(answer) == 0) {
        Copy(answer, kLeadingOffset, kHeaderText, out.ResponseText);
    } else {
        Copy(answer, offset, elsewhere, out.ResponseText);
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
Verdict DeclinePointAnswer(const AnswerReader& answer, const Out& out, const char* zeroCode) {
    CopyDeclineText(answer, kPointDeclineTextOffset, kPointDeclineText, out);
    PointResponseCode(out.ResponseText, zeroCode, out.ResponseCode);
    return kDeclined;
}

Verdict ParseCardAnswer(const AnswerReader& answer, const Out& out) {
    const bool approved = AnswerCodeIs(answer, "00");
    const bool withMessage = AnswerCodeIs(answer, "01");
    if (!approved && !withMessage) {
        Copy(answer, kLeadingOffset, kHeaderText, out.ResponseText);
        if (out.ResponseCode) FirstNumericToken(out.ResponseText, out.ResponseCode);
        return kDeclined;
    }

    CardApproval approval{out, {}, {}, {}, {}};
    AnswerReader body = answer;
    body.MoveTo(kBodyOffset);
    ReadFields(body, kApprovedCardAnswer, approval, Blanks::Kept);
    if (out.Point) {
        std::memset(out.Point, 0, kPointsWidth + 1);
        // Point holds 9 characters and its terminator: a figure beyond them
        // stops at the largest one that fits rather than losing its last digits.
        const int points =
            CalculatePoints(approval.base, approval.factor1, approval.factor2, approval.extra);
        const int shown = points > kLargestPoints    ? kLargestPoints
                          : points < kSmallestPoints ? kSmallestPoints
                                                     : points;
        std::snprintf(out.Point, kPointsWidth + 2, "%08d", shown);
    }

    // The optional blocks follow one another in flag order; each present
    // block moves the position on, whether or not the caller takes it.
    char* const blocks[] = {out.extReply, out.message1, out.message2, out.message3, out.message4};
    body.MoveTo(kOptionalBlocks);
    for (int i = 0; i < static_cast<int>(sizeof blocks / sizeof blocks[0]); ++i) {
        if (answer.At(kPresenceFlags + i) != 'Y') continue;
        const FieldLayout& block = i == 0 ? kExtReplyBlock : kMessageBlock;
        char* output = blocks[i];
        const bool wanted = output && (i == 0 || output[0] != '\0');
        if (wanted) {
            Copy(body, body.Position(), block, output);
            NormaliseBlanks(output);
        }
        body.Skip(block.width);
    }

    if (approved) return kApproved;
    if (out.ResponseText) {
        Copy(answer, kMessageTextOffset, kMessageText, out.ResponseText);
        TrimBlanks(out.ResponseText);
        if (out.ResponseCode) FirstNumericToken(out.ResponseText, out.ResponseCode);
    }
    return kApprovedWithMessage;
}

Verdict ParseCardReversalAnswer(const AnswerReader& answer, const CardTransactionInputs& in,
                                const Out& out) {
    if (answer.Contains(kApprovalSearchStart, kApprovalText)) {
        return EchoMatches(answer, in.reqno) ? kApproved : kEchoMismatch;
    }
    CopyDeclineText(answer, kReversalDeclineTextOffset, kReversalDeclineText, out);
    if (out.ResponseCode) {
        const NumericTokenScan scan = ScanNumericTokens(out.ResponseText);
        if (scan.found) Put(out.ResponseCode, scan.token);
    }
    return kDeclined;
}

Verdict ParsePointAnswer(const AnswerReader& answer, const CardTransactionInputs& in,
                         const Out& out) {
    if (AnswerCodeIs(answer, "00")) {
        if (!EchoMatches(answer, in.reqno)) return kEchoMismatch;
        AnswerReader body = answer;
        body.MoveTo(kBodyOffset);
        ReadFields(body, kApprovedPointAnswer, out, Blanks::Kept);
        if (out.Hostlogkey) {
            std::memset(out.Hostlogkey, 0, static_cast<size_t>(kPointUsageHostLogKey.width));
            if (card_texts::Equals(in.trancode, "PNTU"))
                Copy(answer, kPointHostLogKeyOffset, kPointUsageHostLogKey, out.Hostlogkey);
        }
        return kApproved;
    }
    if (AnswerCodeIs(answer, "01")) {
        CopyDeclineText(answer, kPointHostLogKeyOffset, kPointRefusalText, out);
        Put(out.ResponseCode, kPointRefusalCode);
        return kDeclined;
    }
    return DeclinePointAnswer(answer, out, kPointZeroCode);
}

Verdict ParsePointReversalAnswer(const AnswerReader& answer, const CardTransactionInputs& in,
                                 const Out& out) {
    if (AnswerCodeIs(answer, "00")) {
        if (!EchoMatches(answer, in.reqno)) return kEchoMismatch;
        AnswerReader body = answer;
        body.MoveTo(kBodyOffset);
        ReadFields(body, kApprovedPointReversalAnswer, out, Blanks::Kept);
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
    const Verdict verdict = [&] {
        switch (kind) {
            case kKindCardTransaction:
                return ParseCardAnswer(reader, out);
            case kKindCardReversal:
                return ParseCardReversalAnswer(reader, in, out);
            case kKindPointTransaction:
                return ParsePointAnswer(reader, in, out);
            case kKindPointReversal:
                return ParsePointReversalAnswer(reader, in, out);
            default:
                return kNoVerdict;
        }
    }();
    Put(out.ApprovedCode, verdict.approvedCode);
    return verdict.result;
}

}  // namespace poscomm
