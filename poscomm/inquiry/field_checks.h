#ifndef POSCOMM_INQUIRY_FIELD_CHECKS_H
#define POSCOMM_INQUIRY_FIELD_CHECKS_H

// The field rules that the KOI and VFT requests share.

#include <cstddef>

namespace poscomm {

// One to `width` digits and nothing else; a text shorter than `width` is
// rewritten in place as its value, zero-padded to `width` (the buffer holds
// width + 1 bytes).
bool PadDigitsToWidth(char* text, std::size_t width);
// One or two digits whose value is at least 2; one digit gets a "0" in front
// (the buffer holds 3 bytes).
bool CheckInstalmentCount(char* text);

}  // namespace poscomm

#endif
