// Blank handling of texts read from fixed-width fields and from callers. A
// blank is the space character only: tabs and line ends are kept as text.
#include <cstring>

#include "poscomm/util/util.h"

namespace poscomm {

void TrimBlanks(char* text) {
    if (text == nullptr) return;
    size_t end = std::strlen(text);
    while (end > 0 && text[end - 1] == ' ') --end;
    size_t start = 0;
    while (start < end && text[start] == ' ') ++start;
    std::memmove(text, text + start, end - start);
    text[end - start] = '\0';
}

void NormaliseBlanks(char* text) {
    if (text == nullptr) return;
    // One pass keeps the first blank of every inner run and drops the ends.
    const char* read = text;
    char* write = text;
    while (*read == ' ') ++read;
    while (*read != '\0') {
        if (*read == ' ') {
            while (*read == ' ') ++read;
            if (*read == '\0') break;
            *write++ = ' ';
        }
        *write++ = *read++;
    }
    *write = '\0';
}

}  // namespace poscomm
