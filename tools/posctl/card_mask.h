#ifndef POSCTL_CARD_MASK_H
#define POSCTL_CARD_MASK_H

#include <string>

namespace posctl {

// A card number fit to show: its first 4 and last 4 characters with "*" in
// between. A text too short to keep 4 hidden characters is hidden whole.
std::string MaskCardNumber(const std::string& ccno);

}  // namespace posctl

#endif
