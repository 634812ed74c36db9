// The loose check of a dotted address key text made before the cipher applies
// its own stricter one: a part of one to three characters must not exceed 255.
#include <cstring>

#include "poscomm/api/poscomm.h"
#include "poscomm/util/util.h"

namespace poscomm {
namespace {

constexpr int kAddressParts = 4;

bool PartPasses(const char* part, size_t length) {
    if (length == 0 || length > 3) return true;
    char digits[4] = {};
    std::memcpy(digits, part, length);
    return TextToInt(digits) <= 255;
}

}  // namespace

// A text without a dot is refused. Each part up to the next dot is checked in
// turn; the text passes as soon as a dot is missing (the rest is not looked
// at), and the fourth part runs to the end of the text, further dots included.
int CheckAddressText(const char* text) {
    if (text == nullptr || std::strchr(text, '.') == nullptr) return QEL_RESULT_INVALID_OWNIP;
    const char* part = text;
    for (int index = 1; index <= kAddressParts; ++index) {
        const char* dot = std::strchr(part, '.');
        if (dot == nullptr && index < kAddressParts) return 0;
        const size_t length =
            index < kAddressParts ? static_cast<size_t>(dot - part) : std::strlen(part);
        if (!PartPasses(part, length)) return QEL_RESULT_INVALID_OWNIP;
        if (index < kAddressParts) part = dot + 1;
    }
    return 0;
}

}  // namespace poscomm
