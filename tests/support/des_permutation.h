#ifndef POSCOMM_TESTS_SUPPORT_DES_PERMUTATION_H
#define POSCOMM_TESTS_SUPPORT_DES_PERMUTATION_H

// The DES initial and final permutations as a few exchanges of bit groups
// between the two 32-bit halves. The halves leave the initial permutation
// rotated left by one bit, the form the round function works on, and the
// final permutation expects them in that form. A Triple DES block runs the
// pair once around all three ciphers, since each final permutation would be
// undone by the next initial one.

#include <cstdint>

#include "support/word_bits.h"

namespace poscomm {
namespace test {

namespace des_detail {

// Exchanges the bits of a under (mask << shift) with the bits of b under mask.
inline void SwapBits(uint32_t& a, uint32_t& b, int shift, uint32_t mask) {
    uint32_t t = ((a >> shift) ^ b) & mask;
    b ^= t;
    a ^= t << shift;
}

}  // namespace des_detail

// hi = block bytes 0-3, lo = bytes 4-7 on entry; left and right half on return.
inline void DesInitialPermutation(uint32_t& hi, uint32_t& lo) {
    using namespace des_detail;
    using namespace word_bits;
    SwapBits(hi, lo, 4, 0x0f0f0f0fu);
    SwapBits(hi, lo, 16, 0x0000ffffu);
    SwapBits(lo, hi, 2, 0x33333333u);
    SwapBits(lo, hi, 8, 0x00ff00ffu);
    lo = RotateLeft(lo, 1);
    uint32_t t = (hi ^ lo) & 0xaaaaaaaau;
    hi ^= t;
    lo ^= t;
    hi = RotateLeft(hi, 1);
}

// The exact inverse: each exchange undoes itself, so they run in reverse order.
inline void DesFinalPermutation(uint32_t& hi, uint32_t& lo) {
    using namespace des_detail;
    using namespace word_bits;
    hi = RotateRight(hi, 1);
    uint32_t t = (hi ^ lo) & 0xaaaaaaaau;
    hi ^= t;
    lo ^= t;
    lo = RotateRight(lo, 1);
    SwapBits(lo, hi, 8, 0x00ff00ffu);
    SwapBits(lo, hi, 2, 0x33333333u);
    SwapBits(hi, lo, 16, 0x0000ffffu);
    SwapBits(hi, lo, 4, 0x0f0f0f0fu);
}

}  // namespace test
}  // namespace poscomm

#endif
