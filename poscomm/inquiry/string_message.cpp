// The string-held host message.
#include "poscomm/inquiry/string_message.h"

#include <cstdio>
#include <cstring>

#include "poscomm/framing/framing.h"
#include "poscomm/util/util.h"

namespace poscomm {

CStringMessage::CStringMessage()
    : inlineBytes(), grown(), bytes(inlineBytes), capacity(kInlineSize), length(0) {}

CStringMessage::~CStringMessage() {
    SecureWipe(inlineBytes, sizeof inlineBytes);
    SecureWipe(grown.data(), grown.size());
}

void CStringMessage::SetText(int count, const char* bytes) {
    if (count < 0 || bytes == nullptr) count = 0;
    GetBuffer(count + 1);
    std::memset(this->bytes, 0, capacity);
    if (count > 0) std::memcpy(this->bytes, bytes, static_cast<size_t>(count));
    length = count;
}

char* CStringMessage::GetBuffer(int minimum) {
    if (minimum > 0 && capacity < static_cast<size_t>(minimum)) {
        // Grow into a new block and wipe the old one, so no copy lingers.
        std::vector<char> larger(static_cast<size_t>(minimum), '\0');
        std::memcpy(larger.data(), bytes, capacity);
        SecureWipe(bytes, capacity);
        grown.swap(larger);
        bytes = grown.data();
        capacity = grown.size();
    }
    return bytes;
}

void CStringMessage::Append(const char* text) {
    const size_t count = std::strlen(text);
    GetBuffer(length + static_cast<int>(count) + 1);
    std::memcpy(bytes + length, text, count);
    length += static_cast<int>(count);
    bytes[length] = '\0';
}

void CStringMessage::Finalize() {
    const int frameLength = length + 3;
    char number[16];
    std::snprintf(number, sizeof number, "%d", frameLength);
    const std::string padded = PadText(number, 4, '0', false);
    const int digits = static_cast<int>(padded.size());

    // "SS" + the padded length + everything from the sixth character on,
    // rewritten in place so that no copy of the payload is left elsewhere.
    const int tail = length > 6 ? length - 6 : 0;
    const int framed = 2 + digits + tail;
    GetBuffer(framed + 4);
    std::memmove(bytes + 2 + digits, bytes + 6, static_cast<size_t>(tail));
    std::memcpy(bytes + 2, padded.data(), static_cast<size_t>(digits));
    std::memset(bytes + framed, 0, capacity - static_cast<size_t>(framed));
    FrameText(bytes);
    length = framed + 3;
}

std::string PadText(const std::string& text, int width, char fill, bool right) {
    std::string padded = text;
    while (static_cast<int>(padded.size()) < width) {
        if (right) {
            padded += fill;
        } else {
            padded.insert(padded.begin(), fill);
        }
    }
    return padded;
}

}  // namespace poscomm
