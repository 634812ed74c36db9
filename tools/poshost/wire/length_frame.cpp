#include "tools/poshost/wire/length_frame.h"

#include <cstdio>

#include "tools/poshost/wire/frame_bytes.h"

namespace poshost {

namespace {

// The header, the payload, ETX, and the LRC: the exclusive-or from the first
// "S" through ETX.
constexpr std::size_t kTrailer = 2;  // ETX, LRC
constexpr std::size_t kLargestFrame = 9999;

}  // namespace

bool HasLengthTag(const char* bytes, std::size_t count) {
    return count >= kLengthTagAt + 2 && bytes[kLengthTagAt] == 'S' &&
           bytes[kLengthTagAt + 1] == 'S';
}

bool ReadLengthField(const char* bytes, std::size_t count, std::size_t& length) {
    if (count < kLengthHeader || !HasLengthTag(bytes, count)) return false;
    std::size_t value = 0;
    for (std::size_t i = kLengthAt; i < kLengthHeader; ++i) {
        if (bytes[i] < '0' || bytes[i] > '9') return false;
        value = value * 10 + static_cast<std::size_t>(bytes[i] - '0');
    }
    length = value;
    return true;
}

std::string LengthFramed(const std::string& payload) {
    const std::size_t length = kLengthHeader + payload.size() + kTrailer;
    if (payload.empty() || length > kLargestFrame) return std::string();
    char digits[5];
    std::snprintf(digits, sizeof digits, "%04zu", length);
    std::string frame =
        std::string(1, static_cast<char>(kSTX)) + "SS" + digits + payload + static_cast<char>(kETX);
    return frame + static_cast<char>(ComputeLRC(frame.data() + 1, frame.size() - 1));
}

bool LengthFramePayload(const std::string& frame, std::string& payload) {
    std::size_t length = 0;
    if (frame.size() < kLengthHeader + kTrailer || frame[0] != static_cast<char>(kSTX) ||
        !ReadLengthField(frame.data(), frame.size(), length) || length != frame.size())
        return false;
    payload = frame.substr(kLengthHeader, frame.size() - kLengthHeader - kTrailer);
    return true;
}

}  // namespace poshost
