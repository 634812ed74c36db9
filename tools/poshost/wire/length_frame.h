#ifndef POSHOST_LENGTH_FRAME_H
#define POSHOST_LENGTH_FRAME_H

// The frames with the "SS" length header (KOI, VFT, host error answer):
// written from the frame's layout, read by checking the header.

#include <cstddef>
#include <string>

namespace poshost {

// The header: STX at 0, the tag "SS" at 1, the frame's whole length in four
// digits at 3; the payload starts at 7.
constexpr std::size_t kLengthTagAt = 1;
constexpr std::size_t kLengthAt = 3;
constexpr std::size_t kLengthWidth = 4;
constexpr std::size_t kLengthHeader = kLengthAt + kLengthWidth;

// Whether the count bytes hold the tag "SS" at 1.
bool HasLengthTag(const char* bytes, std::size_t count);
// The frame's length from the header: false, length untouched, when the
// bytes do not hold the tag and four digits behind it.
bool ReadLengthField(const char* bytes, std::size_t count, std::size_t& length);

// STX, "SS", the four-digit frame length, payload, ETX, LRC. Empty when the
// payload does not fit.
std::string LengthFramed(const std::string& payload);

// The payload of a received frame: the bytes between the header and the ETX.
// False when the header is not STX "SS" and four digits agreeing with the
// frame's size.
bool LengthFramePayload(const std::string& frame, std::string& payload);

}  // namespace poshost

#endif
