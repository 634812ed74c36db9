// Overwrites secrets so that the compiler cannot drop the stores as dead,
// even when the buffer is released right after.
#include <cstring>

#include "poscomm/util/util.h"

namespace poscomm {

// With GCC and Clang a plain memset (whole words at a time) is kept alive by
// the empty assembly statement, which tells the compiler that the memory is
// read afterwards. Elsewhere, stores through a volatile pointer, which are
// never removed.
void SecureWipe(void* bytes, size_t count) {
    if (bytes == nullptr) return;
#if defined(__GNUC__) || defined(__clang__)
    std::memset(bytes, 0, count);
    __asm__ __volatile__("" : : "r"(bytes) : "memory");
#else
    volatile unsigned char* p = static_cast<volatile unsigned char*>(bytes);
    for (size_t i = 0; i < count; ++i) p[i] = 0;
#endif
}

}  // namespace poscomm
