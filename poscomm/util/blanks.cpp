// Blank handling of texts read from fixed-width fields and from callers.
#include <cstring>

#include "poscomm/util/util.h"

namespace poscomm {
namespace {

bool IsTrimmedBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

void TrimBlanks(char* text) {
    if (text == nullptr) return;
    size_t end = std::strlen(text);
    while (end > 0 && IsTrimmedBlank(text[end - 1])) --end;
    size_t start = 0;
    while (start < end && IsTrimmedBlank(text[start])) ++start;
    std::memmove(text, text + start, end - start);
    text[end - start] = '\0';
}

void NormaliseBlanks(char* text) {
    if (text == nullptr) return;
    // Only the space character counts here; one pass keeps the first blank of
    // every inner run and drops the ends.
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
