// The VFT inquiry answer.
#include "poscomm/inquiry/vft_inquiry_response.h"

#include <cstring>

#include "poscomm/inquiry/field_table.h"
#include "poscomm/util/util.h"

namespace poscomm {
namespace {

struct AnswerPosition {
    const char* name;
    int offset;
    int width;
};

// clang-format off
// Offsets from STX; 0 to 6 hold STX, "SS" and the length, 7 to 18 are not read.
constexpr AnswerPosition kResponseCode = {"ResponseCode", 19, 2};
constexpr AnswerPosition kInstNumber = {"InstNumber", 21, 2};      // approved
constexpr AnswerPosition kInstAmount = {"InstAmount", 23, 12};     // approved
constexpr AnswerPosition kVFTAmount = {"VFTAmount", 35, 12};       // approved
constexpr AnswerPosition kVFTRate = {"VFTRate", 47, 6};            // approved
constexpr AnswerPosition kVFTDayCount = {"VFTDayCount", 53, 4};    // approved
constexpr AnswerPosition kResponseText = {"ResponseText", 21, 120};  // not approved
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
        if (bytes[1] != 'S' || bytes[2] != 'S') throw 301;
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

char* CVFTInquiryResponse::ReadAt(int offset, int width, char* out) const {
    int cursor = offset;
    FieldReader(Bytes(), payloadEnd, cursor).Read(out, width);
    return out;
}

bool CVFTInquiryResponse::IsApproved() const {
    char code[3];
    return std::strcmp(GetResponseCode(code), "00") == 0;
}

char* CVFTInquiryResponse::GetResponseCode(char* out) const {
    return ReadAt(kResponseCode.offset, kResponseCode.width, out);
}
char* CVFTInquiryResponse::GetInstNumber(char* out) const {
    return ReadAt(kInstNumber.offset, kInstNumber.width, out);
}
char* CVFTInquiryResponse::GetInstAmount(char* out) const {
    return ReadAt(kInstAmount.offset, kInstAmount.width, out);
}
char* CVFTInquiryResponse::GetVFTAmount(char* out) const {
    return ReadAt(kVFTAmount.offset, kVFTAmount.width, out);
}
char* CVFTInquiryResponse::GetVFTRate(char* out) const {
    return ReadAt(kVFTRate.offset, kVFTRate.width, out);
}
char* CVFTInquiryResponse::GetVFTDayCount(char* out) const {
    return ReadAt(kVFTDayCount.offset, kVFTDayCount.width, out);
}
char* CVFTInquiryResponse::GetResponseText(char* out) const {
    return ReadAt(kResponseText.offset, kResponseText.width, out);
}

}  // namespace poscomm
