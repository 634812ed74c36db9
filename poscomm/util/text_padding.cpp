// Fixed-width fields: numbers padded on the left, texts on the right, and the
// leading fill taken off again.
#include <cstring>

#include "poscomm/util/util.h"

namespace poscomm {

void StripLeading(char* text, char fill) {
    if (text == nullptr || text[0] == '\0' || text[0] != fill) return;
    size_t run = 0;
    while (text[run] == fill) ++run;
    if (text[run] == '\0') {
        // Nothing but fill: the value zero.
        text[0] = '0';
        text[1] = '\0';
        return;
    }
    std::memmove(text, text + run, std::strlen(text + run) + 1);
}

void PadLeft(char* text, size_t width, char fill) {
    if (text == nullptr) return;
    const size_t length = std::strlen(text);
    if (length >= width) return;
    const size_t shift = width - length;
    std::memmove(text + shift, text, length + 1);
    std::memset(text, fill, shift);
}

void PadRight(char* text, size_t width, char fill) {
    if (text == nullptr) return;
    const size_t length = std::strlen(text);
    if (length >= width) return;
    std::memset(text + length, fill, width - length);
    text[width] = '\0';
}

}  // namespace poscomm
