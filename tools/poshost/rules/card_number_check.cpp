#include "tools/poshost/rules/card_number_check.h"

namespace poshost {

bool PassesLuhnCheck(const std::string& number) {
    const std::size_t end = number.find_last_not_of(' ');
    if (end == std::string::npos) return false;
    int sum = 0;
    bool doubled = false;
    for (std::size_t i = end + 1; i-- > 0;) {
        const char c = number[i];
        if (c < '0' || c > '9') return false;
        int digit = c - '0';
        if (doubled) digit = digit * 2 > 9 ? digit * 2 - 9 : digit * 2;
        sum += digit;
        doubled = !doubled;
    }
    return sum % 10 == 0;
}

}  // namespace poshost
