// STX/ETX/LRC framing of a zero-terminated text, and the length of an answer
// whose zero LRC ended the text early.
#include <cstring>

#include "poscomm/util/util.h"

namespace poscomm {

void FrameText(char* buffer) {
    if (buffer == nullptr) return;
    const size_t length = std::strlen(buffer);
    buffer[length] = static_cast<char>(kETX);
    const unsigned char lrc = ComputeLRC(buffer, length + 1);
    std::memmove(buffer + 1, buffer, length + 1);
    buffer[0] = static_cast<char>(kSTX);
    buffer[length + 2] = static_cast<char>(lrc);
    buffer[length + 3] = '\0';
}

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
