// The masks that keep card data out of the check rules' failure texts.
#include "poscomm/util/check_rule.h"

#include <cstring>

namespace poscomm {

std::string MaskedCardNumber(const char* text) {
    std::string masked = text == nullptr ? std::string() : std::string(text);
    const std::size_t shown = masked.size() >= 12 ? 4 : 0;
    for (std::size_t i = shown; i + shown < masked.size(); ++i) masked[i] = '*';
    return masked;
}

std::string MaskedSecret(const char* text) {
    return std::string(text == nullptr ? 0 : std::strlen(text), '*');
}

}  // namespace poscomm
