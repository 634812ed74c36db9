// Builds the host frame: STX, "SS", four-digit frame length, payload, ETX,
// LRC over everything from the first "S" through ETX.
#include <cstdio>
#include <cstring>

#include "poscomm/framing/field_layout.h"
#include "poscomm/util/failure_text.h"
#include "poscomm/util/util.h"

namespace poscomm {
namespace {

// "SS" and the four-digit length, put in front of the payload.
constexpr int kLengthHeaderSize = kFramePayloadOffset - kFrameHeader[0].width;
constexpr int kFramingSize = 3;  // STX, ETX, LRC

}  // namespace

CPacketFormater::CPacketFormater() : length(0), errorText(), errorCode(0) {
    Reset();
}

// A frame being built may hold card data.
CPacketFormater::~CPacketFormater() {
    SecureWipe(data, sizeof data);
}

void CPacketFormater::Reset() {
    length = 0;
    std::memset(data, 0, sizeof data);
}

int CPacketFormater::AddData(const void* bytes, int count) {
    // The room check comes first, so a count that does not fit is reported as
    // such even with a null pointer.
    if (count > kPacketCapacity - length) {
        errorText = FailureText("UNABLE TO ADD DATA TO PACKET, PACKET IS TOO SMALL - %d", length);
        return 0;
    }
    if (bytes == nullptr || count <= 0) {
        errorText = "UNABLE TO ADD DATA TO PACKET, DATA PTR IS NULL OR DATA LENGTH IS ZERO";
        return 0;
    }
    std::memcpy(data + length, bytes, static_cast<size_t>(count));
    length += count;
    return 1;
}

int CPacketFormater::AddMessageLength() {
    if (length == 0 || length + kLengthHeaderSize > kPacketCapacity) {
        errorText = FailureText(
            "UNABLE TO ADD SS MESSAGE LENGTH TO PACKET, PACKET IS TOO SMALL - %d", length);
        return 0;
    }
    // The length counts the frame as it will be once AddFraming has run.
    char header[16];
    std::snprintf(header, sizeof header, "SS%04d", length + kLengthHeaderSize + kFramingSize);
    if (!ShiftRight(kLengthHeaderSize)) {
        errorText = "UNABLE TO SHIFT PACKET TO THE RIGHT";
        return 0;
    }
    std::memcpy(data, header, kLengthHeaderSize);
    length += kLengthHeaderSize;
    return 1;
}

int CPacketFormater::ShiftRight(int count) {
    if (length == 0 || count < 0 || count > kPacketCapacity - length) return 0;
    std::memmove(data + count, data, static_cast<size_t>(length));
    std::memset(data, 0, static_cast<size_t>(count));
    return 1;
}

int CPacketFormater::AddFraming() {
    if (length == 0 || length + kFramingSize > kPacketCapacity) {
        errorText =
            FailureText("UNABLE TO ADD STX-ETX-LRC TO PACKET, PACKET IS TOO SMALL - %d", length);
        return 0;
    }
    std::memmove(data + 1, data, static_cast<size_t>(length));
    data[0] = kSTX;
    data[length + 1] = kETX;
    data[length + 2] = ComputeLRC(data + 1, static_cast<size_t>(length) + 1);
    length += kFramingSize;
    std::memset(data + length, 0, static_cast<size_t>(kPacketCapacity - length));
    return 1;
}

}  // namespace poscomm
