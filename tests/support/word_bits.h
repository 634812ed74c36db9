#ifndef POSCOMM_TESTS_SUPPORT_WORD_BITS_H
#define POSCOMM_TESTS_SUPPORT_WORD_BITS_H

// 32-bit word helpers shared by the block ciphers: rotations and big-endian
// loads and stores.

#include <cstdint>

namespace poscomm {
namespace test {
namespace word_bits {

inline uint32_t RotateLeft(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}
inline uint32_t RotateRight(uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

inline uint32_t LoadBigEndian32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline void StoreBigEndian32(uint32_t x, unsigned char* p) {
    p[0] = static_cast<unsigned char>(x >> 24);
    p[1] = static_cast<unsigned char>(x >> 16);
    p[2] = static_cast<unsigned char>(x >> 8);
    p[3] = static_cast<unsigned char>(x);
}

}  // namespace word_bits
}  // namespace test
}  // namespace poscomm

#endif
