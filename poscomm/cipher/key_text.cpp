#include "poscomm/cipher/key_text.h"

#include <cstring>

#include "poscomm/cipher/key_formation.h"

namespace poscomm {

KeyText ReadKeyText(const char* text) {
    if (text == nullptr || text[0] == '\0') return {text, KeyMeaning::Refused};
    if (std::strchr(text, ',') != nullptr) return {text, KeyMeaning::EnvelopeKeys};
    if (std::strcmp(text, "1111") == 0) return {text, KeyMeaning::BasePhrases};
    if (IsAddressText(text)) return {text, KeyMeaning::Address};
    return {text, KeyMeaning::Refused};
}

}  // namespace poscomm
