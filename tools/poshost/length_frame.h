#ifndef POSHOST_LENGTH_FRAME_H
#define POSHOST_LENGTH_FRAME_H

// The frames with the "SS" length header (KOI, VFT, host error answer):
// written from the frame's layout, read by checking the header.

#include <string>

namespace poshost {

// STX, "SS", the four-digit frame length, payload, ETX, LRC. Empty when the
// payload does not fit.
std::string LengthFramed(const std::string& payload);

// The payload of a received frame: the bytes between the header and the ETX.
// False when the header is not STX "SS" and four digits agreeing with the
// frame's size.
bool LengthFramePayload(const std::string& frame, std::string& payload);

}  // namespace poshost

#endif
