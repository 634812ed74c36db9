// The VFT sale answer as the library reads it.
#include "poscomm/inquiry/vft_sale_response.h"

#include <cstring>

#include "poscomm/api/poscomm.h"
#include "poscomm/framing/answer_reader.h"
#include "poscomm/util/util.h"

namespace poscomm {
namespace {

bool Is(const char* text, const char* value) {
    return std::strcmp(text, value) == 0;
}

bool IsApprovalCode(const char* code) {
    return Is(code, "00") || Is(code, "SA");
}

// Where each field goes: the answer's own buffers.
struct SaleAnswer {
    char* tag;
    char* hostEcho;
    char* transSeqNo;
    char* ResponseCode;
    char* flags;
    char* authcode;
    char* hostlogkey;
    char* VFTAmount;
    char* VFTRate;
    char* VFTDayCount;
    char* InstNumber;
    char* InstAmount;
    char* Point;
    char* PointTL;
    char* TPPoint;
    char* TPPointTL;
    char* ResponseText;
};
using F = MessageField<SaleAnswer>;
using A = SaleAnswer;

constexpr char kTag[] = "VFTONL";

bool Tagged(const A& a) {
    return Is(a.tag, kTag);
}
bool Approved(const A& a) {
    return IsApprovalCode(a.ResponseCode);
}

// The groups behind the flags, each sent when its condition holds.
constexpr F kApproval[] = {
    F::Text("authcode", 6, &A::authcode),
    F::Text("hostlogkey", 18, &A::hostlogkey),
};
constexpr F kPlan[] = {
    F::Number("VFTAmount", 12, &A::VFTAmount),
    F::Number("VFTRate", 6, &A::VFTRate),
    F::Number("VFTDayCount", 4, &A::VFTDayCount),
};
constexpr F kInstalments[] = {
    F::Number("InstNumber", 2, &A::InstNumber),
    F::Number("InstAmount", 12, &A::InstAmount),
};
constexpr F kPoints[] = {
    F::Number("Point", 8, &A::Point),
    F::Number("PointTL", 12, &A::PointTL),
    F::Number("TPPoint", 8, &A::TPPoint),
    F::Number("TPPointTL", 12, &A::TPPointTL),
};
constexpr F kText[] = {
    F::Text("ResponseText", 120, &A::ResponseText),
};

// Nothing is trimmed when the answer is read; the kind says how the host pads
// a field. Offset 0: STX, "SS", length; then (t = 6 with the tag, else 0):
constexpr F kAnswer[] = {
    F::When(F::Skipped("tag", 6), Tagged),         //  7: recognised by its text
    F::Text("hostEcho", 8, &A::hostEcho),          //  7 + t
    F::Number("transSeqNo", 4, &A::transSeqNo),    // 15 + t
    F::Text("ResponseCode", 2, &A::ResponseCode),  // 19 + t
    F::Flags("flags", 8, &A::flags),               // 21 + t
    F::Group("approval", kApproval, Approved),     // 29 + t
    F::Flagged(F::Group("plan", kPlan), 3),        // the groups in wire order, not flag order
    F::Flagged(F::Group("instalments", kInstalments), 0),
    F::Flagged(F::Group("points", kPoints), 1),
    F::Flagged(F::Group("text", kText), 2),
};  // then ETX, LRC
static_assert(FieldOffset(kAnswer, 5, kFramePayloadOffset) == 29 + 6,
              "the groups start at 29 without the tag");

constexpr char kNoFlags[] = "NNNNNNNN";

}  // namespace

CVFTSaleResponse::CVFTSaleResponse(const char* bytes, int count) : f(), failure() {
    std::memcpy(f.flags, kNoFlags, sizeof f.flags);
    AnswerReader reader(bytes, count < kPacketCapacity ? count : kPacketCapacity);
    int frameLength = 0;
    if (!reader.ReadFrameLength(frameLength)) {
        failure.code = QEL_RESULT_ANSWER_NOT_PARSED;
        return;
    }
    reader.EndAtPayload(frameLength);
    reader.MoveTo(kFramePayloadOffset);
    if (reader.Holds(reader.Position(), kTag, kAnswer[0].width)) std::strcpy(f.tag, kTag);

    const SaleAnswer answer{
        f.tag,        f.hostEcho,  f.transSeqNo, f.ResponseCode, f.flags,       f.authcode,
        f.hostlogkey, f.VFTAmount, f.VFTRate,    f.VFTDayCount,  f.InstNumber,  f.InstAmount,
        f.Point,      f.PointTL,   f.TPPoint,    f.TPPointTL,    f.ResponseText};
    ReadMessage(reader, kAnswer, answer, Blanks::Kept);
    // The figures of the flagged groups lose their leading zeros; a figure of
    // zeros only becomes "0".
    for (const F& row : kAnswer) {
        if (row.kind != FieldKind::Group || row.flag < 0 || !reader.Flagged(row.flag)) continue;
        for (int i = 0; i < row.count; ++i) {
            if (row.rows[i].kind == FieldKind::Number) StripLeading(answer.*row.rows[i].place, '0');
        }
    }
    if (f.flags[0] == '\0')
        std::memcpy(f.flags, kNoFlags, sizeof f.flags);  // a frame cut before them
}

CVFTSaleResponse::~CVFTSaleResponse() {
    // The answer's fields are the host's word on a card payment.
    SecureWipe(&f, sizeof f);
}

bool CVFTSaleResponse::IsApproved() const {
    return IsApprovalCode(f.ResponseCode);
}

}  // namespace poscomm
