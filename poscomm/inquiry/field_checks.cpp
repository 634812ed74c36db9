// The field rules that the VFT requests share.
#include "poscomm/inquiry/field_checks.h"

#include "poscomm/util/util.h"

namespace poscomm {

bool IsInstalmentCount(const char* text) {
    return IsDigitsOfLength(text, 1, 2) && TextToInt(text) >= 2;
}

std::string InstalmentCountAsSent(const char* text) {
    if (!IsDigitsOfLength(text, 1, 1)) return text == nullptr ? std::string() : std::string(text);
    return std::string("0") + text;
}

}  // namespace poscomm
