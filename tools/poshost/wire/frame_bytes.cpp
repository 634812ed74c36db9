#include "tools/poshost/wire/frame_bytes.h"

namespace poshost {

unsigned char ComputeLRC(const void* bytes, std::size_t count) {
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    unsigned char lrc = 0;
    for (std::size_t i = 0; i < count; ++i) lrc ^= p[i];
    return lrc;
}

bool CheckLRCToEnd(const unsigned char* bytes, std::size_t span) {
    if (span < 1) return false;
    unsigned char lrc = bytes[0];
    std::size_t i = 1;
    for (; i < span && bytes[i] != kETX; ++i) lrc ^= bytes[i];
    lrc ^= bytes[i];
    return lrc == bytes[i + 1];
}

bool IsDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace poshost
