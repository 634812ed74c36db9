// The AVX-512 kernels: Triple DES 256 blocks at a time in 256-bit vectors
// (AVX-512VL), so one batch covers a whole frame, through the S-box circuits
// of des_sbox_ternary_circuits.h, whose three-input gates are one
// ternary-logic instruction each, with 32 vector registers to keep the planes
// in; and 3-Way 16 blocks at a time in 512-bit vectors, whose rotations are
// one instruction each. This file alone is built for AVX-512, and it runs
// only where the processor reports AVX-512F and VL and the system saves their
// registers (cipher_kernels_selection.cpp). Every header with functions of
// outside linkage comes in before the switch, so that none of them is
// compiled here for AVX-512 and then used elsewhere.
#include "poscomm/cipher/cipher_kernels.h"

#if defined(POSCOMM_CIPHER_X86_KERNELS)

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "poscomm/util/util.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,avx512f,avx512vl"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512vl")
#endif

#include "poscomm/cipher/bitsliced_triple_des.h"
#include "poscomm/cipher/des_sbox_ternary_circuits.h"
#include "poscomm/cipher/three_way_rounds.h"

namespace poscomm {

namespace {
typedef uint64_t Lane256 __attribute__((vector_size(32)));
typedef uint32_t Words512 __attribute__((vector_size(64)));

struct TernaryLogic {
    template <int Table>
    static POSCOMM_SBOX_INLINE Lane256 Ternary(Lane256 a, Lane256 b, Lane256 c) {
        return reinterpret_cast<Lane256>(
            _mm256_ternarylogic_epi64(reinterpret_cast<__m256i>(a), reinterpret_cast<__m256i>(b),
                                      reinterpret_cast<__m256i>(c), Table));
    }
};

// The S-boxes of a round with the round key's and the left half's XORs
// inside the circuits.
struct TernarySBoxes {
    template <int Box, typename Lane>
    static POSCOMM_SBOX_INLINE void Apply(const Lane* right, Lane* left, const uint64_t* keyBits,
                                          const unsigned char* sources) {
        using bitsliced_des::kExpansion;
        using bitsliced_des::kOutputPositions;
        Lane x[6];
        Lane k[6];
        Lane y[4];
#pragma GCC unroll 6
        for (int i = 0; i < 6; ++i) {
            x[i] = right[kExpansion[6 * Box + i] - 1];
            k[i] = Lane{} + keyBits[sources[6 * Box + i]];  // the key word in every element
        }
#pragma GCC unroll 4
        for (int m = 0; m < 4; ++m) y[m] = left[kOutputPositions.of[4 * Box + m]];
        if constexpr (Box == 0) DesTernarySBox1<TernaryLogic>(x, k, y);
        if constexpr (Box == 1) DesTernarySBox2<TernaryLogic>(x, k, y);
        if constexpr (Box == 2) DesTernarySBox3<TernaryLogic>(x, k, y);
        if constexpr (Box == 3) DesTernarySBox4<TernaryLogic>(x, k, y);
        if constexpr (Box == 4) DesTernarySBox5<TernaryLogic>(x, k, y);
        if constexpr (Box == 5) DesTernarySBox6<TernaryLogic>(x, k, y);
        if constexpr (Box == 6) DesTernarySBox7<TernaryLogic>(x, k, y);
        if constexpr (Box == 7) DesTernarySBox8<TernaryLogic>(x, k, y);
#pragma GCC unroll 4
        for (int m = 0; m < 4; ++m) left[kOutputPositions.of[4 * Box + m]] = y[m];
    }
};

}  // namespace

POSCOMM_KERNEL_ENTRY void RunTripleDesBlocksAvx512(const TripleDesRoundKeyBits& keys,
                                                   unsigned char* blocks, int count) {
    bitsliced_des::RunTripleDes<Lane256, TernarySBoxes>(keys, blocks, count);
}

POSCOMM_KERNEL_ENTRY void RunThreeWayBlocksAvx512(const ThreeWayBlockKey& key,
                                                  unsigned char* blocks, int count) {
    three_way_rounds::RunBlocks<Words512>(key, blocks, count);
}

}  // namespace poscomm

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
