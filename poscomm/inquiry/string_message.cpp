// The string-held host message.
#include "poscomm/inquiry/string_message.h"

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
    // Room for the terminator: 2048 bytes still fit the inline 2049, one more grows. Must precede
    // the memset, since growing moves the bytes.
    GetBuffer(count + 1);
    // Clears the whole capacity so that nothing of a longer earlier text remains.
    std::memset(this->bytes, 0, capacity);
    if (count > 0) std::memcpy(this->bytes, bytes, static_cast<size_t>(count));
    length = count;
}

// Growing invalidates pointers handed out earlier.
char* CStringMessage::GetBuffer(int minimum) {
    if (minimum > 0 && capacity < static_cast<size_t>(minimum)) {
        // Grow into a new block and wipe the old one, so no copy lingers.
        std::vector<char> larger(static_cast<size_t>(minimum), '\0');
        // Copies the full capacity, not just length, to keep what a caller wrote through
        // GetBuffer.
        std::memcpy(larger.data(), bytes, capacity);
        SecureWipe(bytes, capacity);
        grown.swap(larger);
        bytes = grown.data();
        capacity = grown.size();
    }
    return bytes;
}

}  // namespace poscomm
