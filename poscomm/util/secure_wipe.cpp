// Overwrites secrets through a volatile pointer, so the compiler cannot drop
// the stores as dead even when the buffer is released right after.
#include "poscomm/util/util.h"

namespace poscomm {

void SecureWipe(void* bytes, size_t count) {
    if (bytes == nullptr) return;
    volatile unsigned char* p = static_cast<volatile unsigned char*>(bytes);
    while (count-- > 0) *p++ = 0;
}

}  // namespace poscomm
