// The VFT sale answer as the library reads it.
#include "poscomm/inquiry/vft_sale_response.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>

#include "poscomm/api/poscomm.h"
#include "poscomm/framing/answer_reader.h"
#include "poscomm/util/util.h"

namespace poscomm {
namespace {

using Fields = CVFTSaleResponse::Fields;

bool Is(const char* text, const char* value) {
    return std::strcmp(text, value) == 0;
}

bool IsApprovalCode(const char* code) {
    return Is(code, "00") || Is(code, "SA");
}

// A run of fields that is sent as a whole when its condition holds.
enum class When { Always, Approved, Flag1, Flag2, Flag3, Flag4 };

using Field = AnswerField<Fields>;

struct AnswerGroup {
    When when;
    const Field* fields;
    std::size_t count;
};

// clang-format off
// Nothing is trimmed when the answer is read; the kind says how the host pads
// a field. Offset 0: STX, "SS", length; offset 7: "VFTONL", optional; then
// (t = 6 with the tag, else 0):
constexpr Field kEcho[] = {
    {{"hostEcho", 8, FieldKind::Text},       // 7 + t
     [](Fields& f) -> char* { return f.hostEcho; }},
    {{"transSeqNo", 4, FieldKind::Number},   // 15 + t
     [](Fields& f) -> char* { return f.transSeqNo; }},
    {{"ResponseCode", 2, FieldKind::Text},   // 19 + t
     [](Fields& f) -> char* { return f.ResponseCode; }},
    {{"flags", 8, FieldKind::Text},          // 21 + t
     [](Fields& f) -> char* { return f.flags; }},
};
constexpr Field kTag[] = {
    {{"tag", 6, FieldKind::Text}, [](Fields& f) -> char* { return f.tag; }},
};
// then the groups, each when its condition holds:
constexpr Field kApproval[] = {
    {{"authcode", 6, FieldKind::Text}, [](Fields& f) -> char* { return f.authcode; }},
    {{"hostlogkey", 18, FieldKind::Text}, [](Fields& f) -> char* { return f.hostlogkey; }},
};
constexpr Field kPlan[] = {
    {{"VFTAmount", 12, FieldKind::Number}, [](Fields& f) -> char* { return f.VFTAmount; }},
    {{"VFTRate", 6, FieldKind::Number}, [](Fields& f) -> char* { return f.VFTRate; }},
    {{"VFTDayCount", 4, FieldKind::Number}, [](Fields& f) -> char* { return f.VFTDayCount; }},
};
constexpr Field kInstalments[] = {
    {{"InstNumber", 2, FieldKind::Number}, [](Fields& f) -> char* { return f.InstNumber; }},
    {{"InstAmount", 12, FieldKind::Number}, [](Fields& f) -> char* { return f.InstAmount; }},
};
constexpr Field kPoints[] = {
    {{"Point", 8, FieldKind::Number}, [](Fields& f) -> char* { return f.Point; }},
    {{"PointTL", 12, FieldKind::Number}, [](Fields& f) -> char* { return f.PointTL; }},
    {{"TPPoint", 8, FieldKind::Number}, [](Fields& f) -> char* { return f.TPPoint; }},
    {{"TPPointTL", 12, FieldKind::Number}, [](Fields& f) -> char* { return f.TPPointTL; }},
};
constexpr Field kText[] = {
    {{"ResponseText", 120, FieldKind::Text}, [](Fields& f) -> char* { return f.ResponseText; }},
};

// The groups in wire order (not flag order), then ETX and LRC.
constexpr AnswerGroup kGroups[] = {
    {When::Always, kEcho, std::size(kEcho)},
    {When::Approved, kApproval, std::size(kApproval)},
    {When::Flag4, kPlan, std::size(kPlan)},
    {When::Flag1, kInstalments, std::size(kInstalments)},
    {When::Flag2, kPoints, std::size(kPoints)},
    {When::Flag3, kText, std::size(kText)},
};
// clang-format on

static_assert(FieldOffset(kEcho, std::size(kEcho), kFramePayloadOffset) == 29,
              "the groups start at 29 without the tag");

bool IsSent(const Fields& f, When when) {
    switch (when) {
        case When::Always:
            return true;
        case When::Approved:
            return IsApprovalCode(f.ResponseCode);
        case When::Flag1:
            return f.flags[0] == 'Y';
        case When::Flag2:
            return f.flags[1] == 'Y';
        case When::Flag3:
            return f.flags[2] == 'Y';
        case When::Flag4:
            return f.flags[3] == 'Y';
    }
    return false;
}

}  // namespace

CVFTSaleResponse::CVFTSaleResponse(const char* bytes, int count) : f(), failure() {
    std::memcpy(f.flags, "NNNNNNNN", 8);
    AnswerReader reader(bytes, count < kPacketCapacity ? count : kPacketCapacity);
    int frameLength = 0;
    if (!reader.ReadFrameLength(frameLength)) {
        failure.code = QEL_RESULT_ANSWER_NOT_PARSED;
        return;
    }
    reader.EndAtPayload(frameLength);
    reader.MoveTo(kFramePayloadOffset);

    if (reader.Holds(reader.Position(), "VFTONL", 6)) ReadFields(reader, kTag, f, Blanks::Kept);
    for (const AnswerGroup& group : kGroups) {
        // The flags are read with the echo, so the later groups see them.
        if (!IsSent(f, group.when)) continue;
        ReadFields(reader, group.fields, group.count, f, Blanks::Kept);
        // The figures of the plan, instalment and point groups lose their
        // leading zeros; a figure of zeros only becomes "0".
        if (group.when == When::Always) continue;
        for (std::size_t i = 0; i < group.count; ++i) {
            if (group.fields[i].field.kind == FieldKind::Number)
                StripLeading(group.fields[i].output(f), '0');
        }
    }
    if (f.flags[0] == '\0') std::memcpy(f.flags, "NNNNNNNN", 8);  // a frame cut before them
}

CVFTSaleResponse::~CVFTSaleResponse() {
    // The answer's fields are the host's word on a card payment.
    SecureWipe(&f, sizeof f);
}

bool CVFTSaleResponse::IsApproved() const {
    return IsApprovalCode(f.ResponseCode);
}

}  // namespace poscomm
