#include "tools/poshost/length_frame.h"

#include <cstdio>

#include "tools/poshost/frame_bytes.h"

namespace poshost {

namespace {

// The host frame: STX, "SS", the frame's whole length in four digits, the
// payload, ETX, and the LRC: the exclusive-or from the first "S" through ETX.
constexpr std::size_t kHeader = 7;   // STX, "SS", four digits
// The header, the payload, ETX, and the LRC: the exclusive-or from the first
// "S" through ETX.
constexpr std::size_t kTrailer = 2;  // ETX, LRC
// The most that the four length digits can state, which leaves 9990 bytes for the payload.
constexpr std::size_t kLargestFrame = 9999;

}  // namespace

std::string LengthFramed(const std::string& payload) {
    const std::size_t length = kHeader + payload.size() + kTrailer;
    if (payload.empty() || length > kLargestFrame) return std::string();
    char digits[5];
    std::snprintf(digits, sizeof digits, "%04zu", length);
    std::string frame =
        std::string(1, static_cast<char>(kSTX)) + "SS" + digits + payload + static_cast<char>(kETX);
    return frame + static_cast<char>(ComputeLRC(frame.data() + 1, frame.size() - 1));
}

bool LengthFramePayload(const std::string& frame, std::string& payload) {
    if (frame.size() < kHeader + kTrailer || frame[0] != static_cast<char>(kSTX) ||
        frame.compare(1, 2, "SS") != 0)
        return false;
    for (std::size_t i = 3; i < kHeader; ++i)
        if (frame[i] < '0' || frame[i] > '9') return false;
    if (std::stoul(frame.substr(3, 4)) != frame.size()) return false;
    payload = frame.substr(kHeader, frame.size() - kHeader - kTrailer);
    return true;
}

}  // namespace poshost
