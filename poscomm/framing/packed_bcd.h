#ifndef POSCOMM_FRAMING_PACKED_BCD_H
#define POSCOMM_FRAMING_PACKED_BCD_H

// Packed BCD: two hex digits a byte, the first in the high half. The
// PackedBCD field kind (message_field.h) packs and unpacks with these.

namespace poscomm {

// The value of a packed BCD digit: 0-15 for 0-9 and A-F (capitals only), -1
// for anything else.
int PackedBCDNibble(char c);

// Expands count bytes of packed BCD into 2 * count capital hex digits and a
// terminator, in place; the buffer holds 2 * count + 1 bytes.
int PackedBCDToAscii(char* bytes, int count);

}  // namespace poscomm

#endif
