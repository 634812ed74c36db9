// The length of an answer whose zero LRC ended the text early, and the end
// of a text read from an answer at its frame's ETX.
#include <cstring>

#include "poscomm/util/util.h"

namespace poscomm {

size_t UnframedLength(const char* text) {
    if (text == nullptr) return 0;
    const size_t length = std::strlen(text);
    const char etx = static_cast<char>(kETX);
    if (length >= 2 && text[length - 1] == etx && text[length - 2] != etx) return length + 1;
    return length;
}

void EndAtFrameEnd(char* text) {
    if (text == nullptr) return;
    if (char* end = std::strchr(text, static_cast<char>(kETX))) *end = '\0';
}

}  // namespace poscomm
