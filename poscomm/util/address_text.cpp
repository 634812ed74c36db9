// The loose check of a dotted address key text made before the cipher applies
// its own stricter one: a part of one to three characters must not exceed 255.
#include <cstring>

#include "poscomm/util/util.h"

namespace poscomm {
namespace {

constexpr int kAddressRefused = 141;

bool PartPasses(const char* part, size_t length) {
    if (length == 0 || length > 3) return true;
    char digits[4] = {};
    std::memcpy(digits, part, length);
    return TextToInt(digits) <= 255;
}

}  // namespace

int CheckAddressText(const char* text) {
    if (text == nullptr) return kAddressRefused;
    const char* firstDot = std::strchr(text, '.');
    if (firstDot == nullptr) return kAddressRefused;
    if (!PartPasses(text, static_cast<size_t>(firstDot - text))) return kAddressRefused;

    const char* secondDot = std::strchr(firstDot + 1, '.');
    if (secondDot == nullptr) return 0;
    if (!PartPasses(firstDot + 1, static_cast<size_t>(secondDot - firstDot - 1))) {
        return kAddressRefused;
    }

    const char* thirdDot = std::strchr(secondDot + 1, '.');
    if (thirdDot == nullptr) return 0;
    if (!PartPasses(secondDot + 1, static_cast<size_t>(thirdDot - secondDot - 1))) {
        return kAddressRefused;
    }
    // The last part runs to the end of the text, further dots included.
    if (!PartPasses(thirdDot + 1, std::strlen(thirdDot + 1))) return kAddressRefused;
    return 0;
}

}  // namespace poscomm
