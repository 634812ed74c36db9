// The VFT inquiry answer.
#include "poscomm/inquiry/vft_inquiry_response.h"

#include <cstring>

#include "poscomm/inquiry/field_table.h"
#include "poscomm/util/util.h"

namespace poscomm {
namespace {

// clang-format off
// Offsets from STX; 0 to 6 hold STX, "SS" and the length, 7 to 18 are not read.
struct AnswerPosition {
    const char* name;
    int offset;
    int width;
};
// One row per CVFTInquiryResponse::Field, in its order.
const AnswerPosition kPositions[] = {
    // name             offset  width
    {"ResponseCode",    19,     2},    // "00": approved
    {"InstNumber",      21,     2},    // approved
    {"InstAmount",      23,     12},   // approved
    {"VFTAmount",       35,     12},   // approved
    {"VFTRate",         47,     6},    // approved
    {"VFTDayCount",     53,     4},    // approved
    {"ResponseText",    21,     120},  // not approved
};
// clang-format on

bool IsLengthHeader(const char* frame, int count) {
    if (count < 7 || frame[1] != 'S' || frame[2] != 'S') return false;
    for (int i = 3; i < 7; ++i) {
        if (frame[i] < '0' || frame[i] > '9') return false;
    }
    return true;
}

int HeaderLength(const char* frame) {
    char digits[5] = {frame[3], frame[4], frame[5], frame[6], '\0'};
    return static_cast<int>(TextToInt(digits));
}

}  // namespace

CVFTInquiryResponse::CVFTInquiryResponse(int count, const char* bytes) : payloadEnd(0) {
    if (count < 0 || bytes == nullptr) count = 0;
    if (count > kPacketCapacity) count = kPacketCapacity;
    if (count != 0) {
        SetText(count, bytes);
    } else {
        SetText(7, bytes);
        if (bytes[1] != 'S' || bytes[2] != 'S') {
            SetText(0, bytes);
            errorCode = 301;
            return;
        }
        int length = IsLengthHeader(bytes, 7) ? HeaderLength(bytes) : 0;
        if (length > kPacketCapacity) length = kPacketCapacity;
        SetText(length, bytes);
    }
    // Reads end with the frame that the header announces, never behind the
    // bytes that are held.
    payloadEnd = GetLength();
    if (IsLengthHeader(Bytes(), GetLength()))
        payloadEnd = PayloadEnd(HeaderLength(Bytes()), GetLength());
}

char* CVFTInquiryResponse::Read(Field field, char* out) const {
    const AnswerPosition& position = kPositions[static_cast<int>(field)];
    int cursor = position.offset;
    FieldReader(Bytes(), payloadEnd, cursor).Read(out, position.width);
    return out;
}

bool CVFTInquiryResponse::IsApproved() const {
    char code[3];
    return std::strcmp(GetResponseCode(code), "00") == 0;
}

}  // namespace poscomm
