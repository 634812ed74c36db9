// The host's answers to card and point requests. Every field is read through
// one reader that never looks past the bytes the answer holds: a field that
// lies beyond them reads as zero bytes, so a short answer leaves its outputs
// empty.

#include <cstdio>
#include <cstring>

#include "poscomm/card/card_texts.h"
#include "poscomm/card/card_transaction.h"
#include "poscomm/util/response_code_token.h"
#include "poscomm/util/util.h"

namespace poscomm {

namespace {

using Out = CardTransactionOutputs;

struct AnswerField {
    const char* name;
    size_t offset;
    size_t width;
};

// Header of every answer.
constexpr AnswerField kLeading{"leading characters", 1, 8};
constexpr AnswerField kEcho{"reqno echo", 9, 3};
constexpr AnswerField kAnswerCode{"answer code", 12, 2};
constexpr AnswerField kHeaderText{"header text", 1, 39};

// An answer field and the output it fills.
struct OutputField {
    AnswerField field;
    char* Out::*output;
};

// Card answer, approved ("00" or "01").
constexpr OutputField kApprovedCardAnswer[] = {
    {{"authorisation code", 15, 6}, &Out::Authcode},
    {{"host log key", 21, 18}, &Out::Hostlogkey},
    {{"instalment count", 39, 2}, &Out::InstNumber},
    {{"instalment amount", 41, 12}, &Out::InstAmount},
    {{"point value in money", 110, 12}, &Out::PointTL},
    {{"TP points", 122, 8}, &Out::TPPoint},
    {{"TP point value in money", 130, 12}, &Out::TPPointTL},
};
constexpr AnswerField kPointBase{"point base", 84, 8};
constexpr AnswerField kExtraPoints{"extra points", 92, 6};
constexpr AnswerField kFirstFactor{"first point factor", 102, 4};
constexpr AnswerField kSecondFactor{"second point factor", 106, 4};
constexpr AnswerField kMessageText{"message text", 142, 50};
constexpr size_t kPresenceFlags = 144;  // extReply, then message1 to message4
constexpr size_t kOptionalBlocks = 152;
constexpr size_t kExtReplyWidth = 10;
constexpr size_t kMessageWidth = 120;
constexpr size_t kPointsWidth = 8;
constexpr int kLargestPoints = 999999999;  // the most that Point's 10 bytes show
constexpr int kSmallestPoints = -99999999;

// Point answer, approved.
constexpr OutputField kApprovedPointAnswer[] = {
    {{"points", 14, 9}, &Out::Point},
    {{"point value in money", 23, 12}, &Out::PointTL},
    {{"TP points", 35, 9}, &Out::TPPoint},
    {{"TP point value in money", 44, 12}, &Out::TPPointTL},
};
constexpr AnswerField kPointUsageHostLogKey{"host log key", 56, 18};
constexpr AnswerField kPointRefusalText{"refusal text", 56, 18};
constexpr AnswerField kPointDeclineText{"decline text", 16, 38};
constexpr const char* kPointRefusalCode = "001";   // answer code "01"
constexpr const char* kPointZeroCode = "0444";     // a declined text of zero tokens only
constexpr const char* kPointReversalZeroCode = "090";

// Point reversal answer, approved.
constexpr OutputField kApprovedPointReversalAnswer[] = {
    {{"points", 14, 9}, &Out::Point},
    {{"point value in money", 23, 12}, &Out::PointTL},
};

// Card reversal answer.
constexpr size_t kApprovalSearchStart = 14;
constexpr const char* kApprovalText = "ONAYLANDI";
constexpr AnswerField kReversalDeclineText{"decline text", 15, 38};

constexpr size_t kDeclineTextClear = 40;
constexpr int kCompleted = 100;
constexpr int kEchoMismatch = 181;

class AnswerReader {
public:
    // The answer ends at the frame's ETX: the ETX, the LRC and the zero
    // bytes of the cipher frame behind them are part of no field.
    AnswerReader(const unsigned char* bytes, size_t length)
        : bytes(bytes), length(FrameEnd(bytes, bytes ? length : 0)) {}

    unsigned char At(size_t offset) const { return offset < length ? bytes[offset] : 0; }

    // Writes the field's width bytes and a terminator; bytes beyond the
    // answer are written as zeros.
    void Copy(const AnswerField& field, char* output) const { Copy(field.offset, field.width, output); }

    void Copy(size_t offset, size_t width, char* output) const {
        if (!output) return;
        std::memset(output, 0, width + 1);
        if (offset >= length) return;
        const size_t available = length - offset;
        std::memcpy(output, bytes + offset, width < available ? width : available);
    }

    bool Holds(const AnswerField& field, const char* text) const {
        for (size_t i = 0; i < field.width; ++i)
            if (At(field.offset + i) != static_cast<unsigned char>(text[i]) || text[i] == '\0')
                return false;
        return true;
    }

    // Whether text occurs at or after offset, before the first zero byte.
    bool Contains(size_t offset, const char* text) const {
        const size_t n = std::strlen(text);
        for (size_t start = offset; start < length && bytes[start] != 0; ++start) {
            size_t i = 0;
            while (i < n && start + i < length && bytes[start + i] == static_cast<unsigned char>(text[i]))
                ++i;
            if (i == n) return true;
        }
        return false;
    }

    long NumericValue(const AnswerField& field) const {
        char text[16];
        Copy(field.offset, field.width < 15 ? field.width : 15, text);
        return TextToInt(text);
    }

private:
    static size_t FrameEnd(const unsigned char* bytes, size_t length) {
        const void* etx = length > 1 ? std::memchr(bytes + 1, kETX, length - 1) : nullptr;
        return etx ? static_cast<size_t>(static_cast<const unsigned char*>(etx) - bytes) : length;
    }

    const unsigned char* bytes;
    size_t length;
};

void Put(char* output, const char* text) {
    if (output) std::strcpy(output, text);
}

void CopyFields(const AnswerReader& answer, const OutputField* fields, size_t count,
                const Out& out) {
    for (size_t i = 0; i < count; ++i) answer.Copy(fields[i].field, out.*fields[i].output);
}

template <size_t N>
void CopyFields(const AnswerReader& answer, const OutputField (&fields)[N], const Out& out) {
    CopyFields(answer, fields, N, out);
}

bool EchoMatches(const AnswerReader& answer, const char* reqno) {
    return reqno && std::strlen(reqno) == kEcho.width && answer.Holds(kEcho, reqno);
}

// Declined texts of the reversal and point answers: from offset 1 when the
// leading characters have the value 0, else from the kind's own place.
void CopyDeclineText(const AnswerReader& answer, const AnswerField& elsewhere, const Out& out) {
    if (!out.ResponseText) return;
    std::memset(out.ResponseText, 0, kDeclineTextClear);
    answer.Copy(answer.NumericValue(kLeading) == 0 ? kHeaderText : elsewhere, out.ResponseText);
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
int DeclinePointAnswer(const AnswerReader& answer, const Out& out, const char* zeroCode) {
    CopyDeclineText(answer, kPointDeclineText, out);
    Put(out.ApprovedCode, "0");
    PointResponseCode(out.ResponseText, zeroCode, out.ResponseCode);
    return kCompleted;
}

int ParseCardAnswer(const AnswerReader& answer, const Out& out) {
    const bool approved = answer.Holds(kAnswerCode, "00");
    const bool withMessage = answer.Holds(kAnswerCode, "01");
    if (!approved && !withMessage) {
        answer.Copy(kHeaderText, out.ResponseText);
        if (out.ResponseCode) FirstNumericToken(out.ResponseText, out.ResponseCode);
        Put(out.ApprovedCode, "0");
        return kCompleted;
    }

    CopyFields(answer, kApprovedCardAnswer, out);
    char base[9], extra[7], factor1[5], factor2[5];
    answer.Copy(kPointBase, base);
    answer.Copy(kExtraPoints, extra);
    answer.Copy(kFirstFactor, factor1);
    answer.Copy(kSecondFactor, factor2);
    if (out.Point) {
        std::memset(out.Point, 0, kPointsWidth + 1);
        // Point holds 9 characters and its terminator: a figure beyond them
        // stops at the largest one that fits rather than losing its last digits.
        const int points = CalculatePoints(base, factor1, factor2, extra);
        const int shown = points > kLargestPoints    ? kLargestPoints
                          : points < kSmallestPoints ? kSmallestPoints
                                                     : points;
        std::snprintf(out.Point, kPointsWidth + 2, "%08d", shown);
    }

    // The optional blocks follow one another in flag order; each present
    // block moves the position on, whether or not the caller takes it.
    char* const blocks[] = {out.extReply, out.message1, out.message2, out.message3,
                            out.message4};
    size_t position = kOptionalBlocks;
    for (size_t i = 0; i < sizeof blocks / sizeof blocks[0]; ++i) {
        if (answer.At(kPresenceFlags + i) != 'Y') continue;
        const size_t width = i == 0 ? kExtReplyWidth : kMessageWidth;
        char* output = blocks[i];
        const bool wanted = output && (i == 0 || output[0] != '\0');
        if (wanted) {
            answer.Copy(position, width, output);
            NormaliseBlanks(output);
        }
        position += width;
    }

    if (approved) {
        Put(out.ApprovedCode, "1");
        return kCompleted;
    }
    if (out.ResponseText) {
        answer.Copy(kMessageText, out.ResponseText);
        TrimBlanks(out.ResponseText);
        if (out.ResponseCode) FirstNumericToken(out.ResponseText, out.ResponseCode);
    }
    Put(out.ApprovedCode, "2");
    return kCompleted;
}

int ParseCardReversalAnswer(const AnswerReader& answer, const CardTransactionInputs& in,
                            const Out& out) {
    if (answer.Contains(kApprovalSearchStart, kApprovalText)) {
        if (!EchoMatches(answer, in.reqno)) return kEchoMismatch;
        Put(out.ApprovedCode, "1");
        return kCompleted;
    }
    CopyDeclineText(answer, kReversalDeclineText, out);
    if (out.ResponseCode) {
        const NumericTokenScan scan = ScanNumericTokens(out.ResponseText);
        if (scan.found) Put(out.ResponseCode, scan.token);
    }
    Put(out.ApprovedCode, "0");
    return kCompleted;
}

int ParsePointAnswer(const AnswerReader& answer, const CardTransactionInputs& in,
                     const Out& out) {
    if (answer.Holds(kAnswerCode, "00")) {
        if (!EchoMatches(answer, in.reqno)) return kEchoMismatch;
        CopyFields(answer, kApprovedPointAnswer, out);
        if (out.Hostlogkey) {
            std::memset(out.Hostlogkey, 0, kPointUsageHostLogKey.width);
            if (card_texts::Equals(in.trancode, "PNTU"))
                answer.Copy(kPointUsageHostLogKey, out.Hostlogkey);
        }
        Put(out.ApprovedCode, "1");
        return kCompleted;
    }
    if (answer.Holds(kAnswerCode, "01")) {
        CopyDeclineText(answer, kPointRefusalText, out);
        Put(out.ApprovedCode, "0");
        Put(out.ResponseCode, kPointRefusalCode);
        return kCompleted;
    }
    return DeclinePointAnswer(answer, out, kPointZeroCode);
}

int ParsePointReversalAnswer(const AnswerReader& answer, const CardTransactionInputs& in,
                             const Out& out) {
    if (answer.Holds(kAnswerCode, "00")) {
        if (!EchoMatches(answer, in.reqno)) return kEchoMismatch;
        CopyFields(answer, kApprovedPointReversalAnswer, out);
        if (out.Point) StripLeading(out.Point, '0');
        if (out.PointTL) StripLeading(out.PointTL, '0');
        Put(out.ApprovedCode, "1");
        return kCompleted;
    }
    return DeclinePointAnswer(answer, out, kPointReversalZeroCode);
}

}  // namespace

int CCardTransaction::ParseAnswer(const unsigned char* answer, size_t length,
                                  const CardTransactionInputs& in,
                                  const CardTransactionOutputs& out) const {
    Put(out.ApprovedCode, "");
    const AnswerReader reader(answer, length);
    switch (kind) {
    case kKindCardTransaction: return ParseCardAnswer(reader, out);
    case kKindCardReversal: return ParseCardReversalAnswer(reader, in, out);
    case kKindPointTransaction: return ParsePointAnswer(reader, in, out);
    case kKindPointReversal: return ParsePointReversalAnswer(reader, in, out);
    default: return kCompleted;
    }
}

}  // namespace poscomm
