#ifndef POSCOMM_UTIL_FRAME_LENGTH_H
#define POSCOMM_UTIL_FRAME_LENGTH_H

// The length field of an "SS" frame (STX, "SS", four digits counting the
// whole frame from STX to LRC), read in one place for every layer: the
// connection reads it to know how much to wait for, the framing and the
// answers to know where the frame ends.

namespace poscomm {

constexpr int kLengthTagOffset = 1;    // behind STX
constexpr int kLengthFieldOffset = 3;  // behind STX and "SS"
constexpr int kLengthFieldWidth = 4;

// True when the count bytes of frame hold the tag "SS" behind STX.
bool HasLengthTag(const char* frame, int count);

// True, with the field's value in length, when the four bytes of the length
// field are all digits; false (length untouched) otherwise, a zero byte
// among them included. The caller makes sure frame holds
// kLengthFieldOffset + kLengthFieldWidth bytes.
bool ReadFrameLength(const char* frame, int& length);

}  // namespace poscomm

#endif
