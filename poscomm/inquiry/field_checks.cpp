// The field rules that the KOI and VFT requests share.
#include "poscomm/inquiry/field_checks.h"

#include <cstring>

#include "poscomm/util/util.h"

namespace poscomm {

bool PadDigitsToWidth(char* text, std::size_t width) {
    if (text == nullptr || std::strlen(text) > width || !IsDigits(text)) return false;
    PadLeft(text, width, '0');
    return true;
}

bool CheckInstalmentCount(char* text) {
    if (text == nullptr || std::strlen(text) > 2 || !IsDigits(text)) return false;
    PadLeft(text, 2, '0');
    return TextToInt(text) >= 2;
}

}  // namespace poscomm
