// Overwrites secrets so that the compiler cannot drop the stores as dead,
// even when the buffer is released right after.
#include "poscomm/util/util.h"

namespace poscomm {

// Stores through a volatile pointer are never removed, and the empty
// assembly statement tells the compiler the memory is read afterwards.
void SecureWipe(void* bytes, size_t count) {
    if (bytes == nullptr) return;
    volatile unsigned char* p = static_cast<volatile unsigned char*>(bytes);
    for (size_t i = 0; i < count; ++i) p[i] = 0;
#if defined(__GNUC__) || defined(__clang__)
    __asm__ __volatile__("" : : "r"(bytes) : "memory");
#endif
}

}  // namespace poscomm
