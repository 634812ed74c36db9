#ifndef POSHOST_FRAME_BYTES_H
#define POSHOST_FRAME_BYTES_H

// The bytes every host frame is built from: the start and end bytes, the LRC
// (exclusive-or of a run of bytes) and the digit texts of its fields.

#include <cstddef>
#include <string>

namespace poshost {

constexpr unsigned char kSTX = 0x02;
constexpr unsigned char kETX = 0x03;

// Exclusive-or of count bytes.
unsigned char ComputeLRC(const void* bytes, std::size_t count);

// The terminal's check of a deciphered frame, given the bytes behind STX: the
// run ends with the first ETX after its first byte (or the byte at span), and
// the byte behind it is the LRC over the run. Reads at most span + 2 bytes.
bool CheckLRCToEnd(const unsigned char* bytes, std::size_t span);

// Not empty, and only the digits 0-9.
bool IsDigits(const std::string& text);

}  // namespace poshost

#endif
