// The longitudinal redundancy check (exclusive-or of a run of bytes) and the
// two ways the flows check it on a received frame.
#include "poscomm/util/util.h"

namespace poscomm {

unsigned char ComputeLRC(const void* bytes, size_t count) {
    if (bytes == nullptr) return 0;
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    unsigned char lrc = 0;
    for (size_t i = 0; i < count; ++i) lrc ^= p[i];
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
    unsigned char lrc = p[0];
    int i = 1;
    for (; i < span && p[i] != kETX; ++i) lrc ^= p[i];
    lrc ^= p[i];
    return lrc == p[i + 1];
}

}  // namespace poscomm
