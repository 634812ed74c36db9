#ifndef POSCOMM_UTIL_WIRE_SIZES_H
#define POSCOMM_UTIL_WIRE_SIZES_H

// The two sizes every layer shares, declared here once.

namespace poscomm {

// The enciphered frame that every plain request and answer travels in: the
// message at its start, zero bytes behind it.
constexpr int kCipherFrameSize = 1056;

// The largest frame a request or an answer may be, and the size of every
// buffer that holds one.
constexpr int kPacketCapacity = 2048;

}  // namespace poscomm

#endif
