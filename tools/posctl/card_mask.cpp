/*
 * Masks a card number and keeps its length: 16 digits show 4, 8 stars, 4; 11 characters become 11
 * stars.
 */
#include "tools/posctl/card_mask.h"

namespace posctl {

std::string MaskCardNumber(const std::string& ccno) {
    constexpr size_t kShown = 4;
    constexpr size_t kLeastHidden = 4;
    if (ccno.size() < 2 * kShown + kLeastHidden) return std::string(ccno.size(), '*');
    return ccno.substr(0, kShown) + std::string(ccno.size() - 2 * kShown, '*') +
           ccno.substr(ccno.size() - kShown);
}

}  // namespace posctl
