// The string-held host message.
#include "poscomm/inquiry/string_message.h"

#include <cstdio>
#include <cstring>

#include "poscomm/framing/framing.h"
#include "poscomm/util/util.h"

namespace poscomm {

CStringMessage::CStringMessage() : storage(kPacketCapacity + 1, '\0'), length(0) {}

CStringMessage::~CStringMessage() {
    SecureWipe(storage.data(), storage.size());
}

void CStringMessage::SetText(int count, const char* bytes) {
    if (count < 0 || bytes == nullptr) count = 0;
    GetBuffer(count + 1);
    std::memset(storage.data(), 0, storage.size());
    if (count > 0) std::memcpy(storage.data(), bytes, static_cast<size_t>(count));
    length = count;
}

char* CStringMessage::GetBuffer(int minimum) {
    if (minimum > 0 && storage.size() < static_cast<size_t>(minimum)) {
        // Grow into a new block and wipe the old one, so no copy lingers.
        std::vector<char> grown(static_cast<size_t>(minimum), '\0');
        std::memcpy(grown.data(), storage.data(), storage.size());
        SecureWipe(storage.data(), storage.size());
        storage.swap(grown);
    }
    return storage.data();
}

void CStringMessage::Append(const char* text) {
    const size_t count = std::strlen(text);
    GetBuffer(length + static_cast<int>(count) + 1);
    std::memcpy(storage.data() + length, text, count);
    length += static_cast<int>(count);
    storage[static_cast<size_t>(length)] = '\0';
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
    std::memmove(storage.data() + 2 + digits, storage.data() + 6, static_cast<size_t>(tail));
    std::memcpy(storage.data() + 2, padded.data(), static_cast<size_t>(digits));
    std::memset(storage.data() + framed, 0, storage.size() - static_cast<size_t>(framed));
    FrameText(storage.data());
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
