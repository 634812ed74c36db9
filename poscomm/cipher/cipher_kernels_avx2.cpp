// The AVX2 kernels: Triple DES 256 blocks at a time, so one batch covers a
// whole frame, and 3-Way 8 blocks at a time, in 256-bit vectors. This file
// alone is built for AVX2, and it runs only where the processor reports AVX2
// (cipher_kernels_selection.cpp). Every header with functions of outside
// linkage comes in before the switch, so that none of them is compiled here
// for AVX2 and then used elsewhere.
#include "poscomm/cipher/cipher_kernels.h"

#if defined(POSCOMM_CIPHER_X86_KERNELS)

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "poscomm/util/util.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "poscomm/cipher/bitsliced_triple_des.h"
#include "poscomm/cipher/three_way_rounds.h"

namespace poscomm {

namespace {
typedef uint64_t Lane256 __attribute__((vector_size(32)));
typedef uint32_t Words256 __attribute__((vector_size(32)));

// The byte moves of the 3-Way linear step as one byte shuffle each. Byte 0 of
// a word is its lowest; a control byte with the top bit set gives zero.
struct ShuffledBytes {
    static Words256 Shuffle(Words256 x, char b0, char b1, char b2, char b3) {
        const __m256i control = _mm256_setr_epi8(
            b0, b1, b2, b3, b0 + 4, b1 + 4, b2 + 4, b3 + 4, b0 + 8, b1 + 8, b2 + 8, b3 + 8, b0 + 12,
            b1 + 12, b2 + 12, b3 + 12, b0, b1, b2, b3, b0 + 4, b1 + 4, b2 + 4, b3 + 4, b0 + 8,
            b1 + 8, b2 + 8, b3 + 8, b0 + 12, b1 + 12, b2 + 12, b3 + 12);
        return reinterpret_cast<Words256>(
            _mm256_shuffle_epi8(reinterpret_cast<__m256i>(x), control));
    }
    static Words256 RotateLeft8(Words256 x) { return Shuffle(x, 3, 0, 1, 2); }
    static Words256 RotateLeft16(Words256 x) { return Shuffle(x, 2, 3, 0, 1); }
    static Words256 OuterBytesExchanged(Words256 x) { return Shuffle(x, 3, -128, -128, 0); }
};
}  // namespace

POSCOMM_KERNEL_ENTRY void RunTripleDesBlocksAvx2(const TripleDesRoundKeyBits& keys,
                                                 unsigned char* blocks, int count) {
    bitsliced_des::RunTripleDes<Lane256>(keys, blocks, count);
}

POSCOMM_KERNEL_ENTRY void RunThreeWayBlocksAvx2(const ThreeWayBlockKey& key, unsigned char* blocks,
                                                int count) {
    three_way_rounds::RunBlocks<Words256, ShuffledBytes>(key, blocks, count);
}

}  // namespace poscomm

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
