// Packed BCD: two hex digits a byte, the first in the high half. The envelope
// carries the merchant id and the encrypted length this way; the writer's
// PackedBCD kind packs them, the reader's unpacks them here.
#include "poscomm/framing/packed_bcd.h"

#include "poscomm/util/util.h"

namespace poscomm {

int PackedBCDNibble(char c) {
    if (IsDecimalDigit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

int PackedBCDToAscii(char* bytes, int count) {
    if (bytes == nullptr) return 0;
    // From the end, so that every byte is read before its place is written.
    for (int i = count - 1; i >= 0; --i) {
        const unsigned char value = static_cast<unsigned char>(bytes[i]);
        bytes[2 * i] = kHexDigits[value >> 4];
        bytes[2 * i + 1] = kHexDigits[value & 0x0F];
    }
    bytes[count > 0 ? 2 * count : 0] = '\0';
    return 1;
}

}  // namespace poscomm
