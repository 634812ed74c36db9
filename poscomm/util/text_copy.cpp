// Copies into caller-sized buffers: an exact count, or a bounded text.
#include <cstring>

#include "poscomm/util/util.h"

namespace poscomm {

// Copies exactly count bytes without stopping at a zero, so source must hold that many and
// destination one more.
void CopyN(char* destination, const char* source, size_t count) {
    if (destination == nullptr) return;
    if (source == nullptr) {
        destination[0] = '\0';
        return;
    }
    std::memcpy(destination, source, count);
    destination[count] = '\0';
}

void CopyBounded(char* destination, const char* source, size_t limit) {
    if (destination == nullptr) return;
    if (source == nullptr) {
        destination[0] = '\0';
        return;
    }
    // The limit is tested before the byte is read, so source needs no terminator within it; limit
    // 4 turns "ABCDEF" into "ABCD".
    size_t length = 0;
    while (length < limit && source[length] != '\0') ++length;
    std::memcpy(destination, source, length);
    destination[length] = '\0';
}

}  // namespace poscomm
