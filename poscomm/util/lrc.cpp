// The longitudinal redundancy check (exclusive-or of a run of bytes) and the
// two ways the flows check it on a received frame.
#include <cstdint>
#include <cstring>

#include "poscomm/util/util.h"

namespace poscomm {

// Eight bytes at a time, then the bytes left; exclusive-or is the same in
// any grouping, so the result is the byte-by-byte one.
unsigned char ComputeLRC(const void* bytes, size_t count) {
    if (bytes == nullptr) return 0;
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    std::uint64_t words = 0;
    size_t i = 0;
    for (; i + sizeof words <= count; i += sizeof words) {
        std::uint64_t word;
        std::memcpy(&word, p + i, sizeof word);
        words ^= word;
    }
    words ^= words >> 32;
    words ^= words >> 16;
    words ^= words >> 8;
    unsigned char lrc = static_cast<unsigned char>(words);
    for (; i < count; ++i) lrc ^= p[i];
    return lrc;
}

bool CheckLRC(const void* bytes, int count) {
    if (bytes == nullptr || count < 2) return false;
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    return ComputeLRC(p, static_cast<size_t>(count - 1)) == p[count - 1];
}

// The run starts at the byte after STX and ends with the first ETX found
// after its first byte (or the byte at span); the byte after it is the LRC.
// Reads at most span + 2 bytes.
bool CheckLRCToEnd(const void* bytes, int span) {
    if (bytes == nullptr || span < 1) return false;
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    const void* etx = span > 1 ? std::memchr(p + 1, kETX, static_cast<size_t>(span - 1)) : nullptr;
    const size_t end = etx ? static_cast<size_t>(static_cast<const unsigned char*>(etx) - p)
                           : static_cast<size_t>(span);
    return ComputeLRC(p, end + 1) == p[end + 1];
}

}  // namespace poscomm
