#include "tools/poshost/wire/secure_wipe.h"

#include <cstring>

namespace poshost {

// GCC and Clang keep the memset because the empty assembly statement says
// that the memory is read afterwards; elsewhere volatile stores are kept.
void SecureWipe(void* bytes, std::size_t count) {
    if (bytes == nullptr) return;
#if defined(__GNUC__) || defined(__clang__)
    std::memset(bytes, 0, count);
    __asm__ __volatile__("" : : "r"(bytes) : "memory");
#else
    volatile unsigned char* p = static_cast<volatile unsigned char*>(bytes);
    for (std::size_t i = 0; i < count; ++i) p[i] = 0;
#endif
}

}  // namespace poshost
