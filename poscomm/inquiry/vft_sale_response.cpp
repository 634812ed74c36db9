// The VFT sale answer as the library reads it.
#include "poscomm/inquiry/vft_sale_response.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>

#include "poscomm/inquiry/field_table.h"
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

// A field of the answer and where it is kept in Fields. Nothing is trimmed
// when the answer is read; the kind says how the host pads it.
struct AnswerField {
    FieldLayout layout;
    std::size_t offset;
};

// A run of fields that is sent as a whole when its condition holds.
enum class When { Always, Approved, Flag1, Flag2, Flag3, Flag4 };

struct AnswerGroup {
    When when;
    const AnswerField* fields;
    std::size_t count;
};

// clang-format off
#define FIELD(member, width, kind) {{#member, width, FieldKind::kind}, offsetof(Fields, member)}

// Offset 0: STX, "SS", length; offset 7: "VFTONL", optional; then (t = 6 with
// the tag, else 0):
const AnswerField kEcho[] = {
    FIELD(hostEcho, 8, Text),      // 7 + t
    FIELD(transSeqNo, 4, Number),  // 15 + t
    FIELD(ResponseCode, 2, Text),  // 19 + t
    FIELD(flags, 8, Text),         // 21 + t
};
const FieldLayout kTag = {"tag", 6, FieldKind::Text};
const AnswerField kApproval[] = {FIELD(authcode, 6, Text), FIELD(hostlogkey, 18, Text)};
const AnswerField kPlan[] = {
    FIELD(VFTAmount, 12, Number), FIELD(VFTRate, 6, Number), FIELD(VFTDayCount, 4, Number)};
const AnswerField kInstalments[] = {FIELD(InstNumber, 2, Number), FIELD(InstAmount, 12, Number)};
const AnswerField kPoints[] = {
    FIELD(Point, 8, Number), FIELD(PointTL, 12, Number),
    FIELD(TPPoint, 8, Number), FIELD(TPPointTL, 12, Number)};
const AnswerField kText[] = {FIELD(ResponseText, 120, Text)};

#undef FIELD

// The groups in wire order (not flag order), then ETX and LRC.
const AnswerGroup kGroups[] = {
    {When::Always, kEcho, std::size(kEcho)},
    {When::Approved, kApproval, std::size(kApproval)},
    {When::Flag4, kPlan, std::size(kPlan)},
    {When::Flag1, kInstalments, std::size(kInstalments)},
    {When::Flag2, kPoints, std::size(kPoints)},
    {When::Flag3, kText, std::size(kText)},
};
// clang-format on

char* FieldOf(Fields& f, const AnswerField& field) {
    return reinterpret_cast<char*>(&f) + field.offset;
}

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

CVFTSaleResponse::CVFTSaleResponse(const char* bytes, int count) : f() {
    SetReceived(bytes, count < kPacketCapacity ? count : kPacketCapacity);
    if (Parse() == 0) throw CTARVIXRespException(301, GetErrorText());
}

CVFTSaleResponse::~CVFTSaleResponse() {
    SecureWipe(data, sizeof data);
    SecureWipe(received, sizeof received);
}

bool CVFTSaleResponse::IsApproved() const {
    return IsApprovalCode(f.ResponseCode);
}

int CVFTSaleResponse::Parse() {
    std::memset(&f, 0, sizeof f);
    std::memcpy(f.flags, "NNNNNNNN", 8);
    const int receivedCount = receivedLength;
    cursor = 3;
    if (ParseMessageLength() == 0) return 0;
    FieldReader reader(received, PayloadEnd(receivedLength, receivedCount), cursor);

    if (reader.At("VFTONL", 6)) reader.Read(f.tag, kTag.width);
    for (const AnswerGroup& group : kGroups) {
        // The flags are read with the echo, so the later groups see them.
        if (!IsSent(f, group.when)) continue;
        for (std::size_t i = 0; i < group.count; ++i) {
            const AnswerField& field = group.fields[i];
            char* value = FieldOf(f, field);
            reader.Read(value, field.layout.width);
            // The figures of the plan, instalment and point groups lose their
            // leading zeros; a figure of zeros only becomes "0".
            if (group.when != When::Always && field.layout.kind == FieldKind::Number) {
                StripLeading(value, '0');
            }
        }
    }
    if (f.flags[0] == '\0') std::memcpy(f.flags, "NNNNNNNN", 8);  // a frame cut before them
    return 1;
}

}  // namespace poscomm
