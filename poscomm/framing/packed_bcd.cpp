// Packed BCD: two hex digits a byte, the first in the high half. The envelope
// carries the merchant id and the encrypted length this way.
#include <string>

#include "poscomm/framing/framing.h"
#include "poscomm/util/failure_text.h"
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

int ToPackedBCD(char* text, int count, std::string& errorText) {
    const auto refuse = [&] {
        // The text as it stands at this moment, half packed; never read past
        // count bytes.
        errorText = FailureText("UNABLE TO CONVERT DATA TO PACKED BCD - %.*s, %d",
                                text == nullptr || count < 0 ? 0 : count,
                                text == nullptr ? "" : text, count);
        return 0;
    };
    // An odd count would leave half a pair; it is refused like a bad pair.
    if (text == nullptr || count % 2 != 0) return refuse();
    for (int i = 0; i < count; i += 2) {
        // The second character is looked at only when the first is a digit,
        // so a text that ends early is never read past its terminator.
        const int high = PackedBCDNibble(text[i]);
        if (high < 0) return refuse();
        const int low = PackedBCDNibble(text[i + 1]);
        if (low < 0) return refuse();
        text[i / 2] = static_cast<char>((high << 4) | low);
    }
    return 1;
}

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
