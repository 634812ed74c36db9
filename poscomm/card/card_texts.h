#ifndef POSCOMM_CARD_CARD_TEXTS_H
#define POSCOMM_CARD_CARD_TEXTS_H

// How the record's checks, layouts and answer reading look at the caller's
// texts: any of them may be null, and a null text is read as the empty one.

#include <cstring>
#include <initializer_list>

#include "poscomm/util/util.h"

namespace poscomm {
namespace card_texts {

inline size_t LengthOf(const char* text) {
    return text ? std::strlen(text) : 0;
}

inline bool IsPresent(const char* text) {
    return text && text[0] != '\0';
}

inline bool Equals(const char* text, const char* expected) {
    return text && std::strcmp(text, expected) == 0;
}

inline bool IsOneOf(const char* text, std::initializer_list<const char*> choices) {
    for (const char* choice : choices)
        if (Equals(text, choice)) return true;
    return false;
}

// The value of the leading digits, 0 when there are none.
inline long NumericValue(const char* text) {
    return text ? TextToInt(text) : 0;
}

}  // namespace card_texts
}  // namespace poscomm

#endif
