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
#include <utility>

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
typedef uint64_t Words64x8 __attribute__((vector_size(64)));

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

// The blocks' bits in and out of planes with 512-bit vectors. The bitsliced
// state is four 64 x 64 bit matrices side by side, one per 64-bit word of a
// 256-bit plane; here row j of them is the 32 bytes of blocks 4j to 4j + 3
// as they lie in memory, one block per word, so that two rows are one
// 64-byte load or store of eight blocks. Each block is read as a
// little-endian word, which only renames the planes (PlaneOfRow).
namespace wide_des {

using bitsliced_des::kInitialPermutation;

constexpr int kBatch = 256;  // blocks per batch: 64 rows of four
constexpr int kPairs = 32;   // 512-bit vectors of two rows each

inline __m512i Select(__m512i mask, __m512i ones, __m512i zeros) {
    return _mm512_ternarylogic_epi64(mask, ones, zeros, 0xca);  // mask ? ones : zeros
}

// One exchange step of the transposition between rows i and i + Span (i
// without the bit Span), for Span of 2 and more, where the two rows are in
// different vectors: vector k holds rows 2k and 2k + 1. Bits with the bit
// Span of their column set move from row i down to row i + Span, the others
// up.
template <int Span>
inline void ExchangeRows(__m512i* pairs, uint64_t lowColumns) {
    constexpr int kApart = Span / 2;
    const __m512i low = _mm512_set1_epi64(static_cast<long long>(lowColumns));
    const __m512i high = _mm512_set1_epi64(static_cast<long long>(lowColumns << Span));
    for (int k = 0; k < kPairs; ++k) {
        if (k & kApart) continue;
        const __m512i a = pairs[k];
        const __m512i b = pairs[k + kApart];
        const __m512i up = reinterpret_cast<__m512i>(reinterpret_cast<Words64x8>(b) << Span);
        const __m512i down = reinterpret_cast<__m512i>(reinterpret_cast<Words64x8>(a) >> Span);
        pairs[k] = Select(high, up, a);
        pairs[k + kApart] = Select(low, down, b);
    }
}

// Exchanges bit (row i, column c) with bit (row c, column i) in each of the
// four matrices: afterwards bit j of row c is what bit c of row j was. The
// steps exchange one bit of the row number with the same bit of the column
// number each, so their order does not matter. Its own inverse.
inline void Transpose(__m512i* pairs) {
    ExchangeRows<32>(pairs, 0x00000000ffffffffull);
    ExchangeRows<16>(pairs, 0x0000ffff0000ffffull);
    ExchangeRows<8>(pairs, 0x00ff00ff00ff00ffull);
    ExchangeRows<4>(pairs, 0x0f0f0f0f0f0f0f0full);
    ExchangeRows<2>(pairs, 0x3333333333333333ull);
    // Rows 2k and 2k + 1 share a vector: each half takes the other half's
    // bits, moved up (into the low row) or down (into the high row) by one.
    const __m512i moves = _mm512_setr_epi64(1, 1, 1, 1, 63, 63, 63, 63);
    const __m512i taken =
        _mm512_setr_epi64(static_cast<long long>(0xaaaaaaaaaaaaaaaaull),
                          static_cast<long long>(0xaaaaaaaaaaaaaaaaull),
                          static_cast<long long>(0xaaaaaaaaaaaaaaaaull),
                          static_cast<long long>(0xaaaaaaaaaaaaaaaaull), 0x5555555555555555ll,
                          0x5555555555555555ll, 0x5555555555555555ll, 0x5555555555555555ll);
    // (The forms with a mask of all elements: GCC 12 takes the plain ones'
    // undefined merge operand for an uninitialised value.)
    constexpr __mmask8 kAll = 0xff;
    for (int k = 0; k < kPairs; ++k) {
        const __m512i other = _mm512_maskz_shuffle_i64x2(kAll, pairs[k], pairs[k], 0x4e);
        pairs[k] = Select(taken, _mm512_maskz_rolv_epi64(kAll, other, moves), pairs[k]);
    }
}

// The row that holds the plane of DES bit b (from 1 at the top of the
// block) after the transposition: row c holds bit c of each little-endian
// word, which is bit c ^ 56 from the bottom of the big-endian block.
constexpr int PlaneOfRow(int b) {
    return (64 - b) ^ 56;
}

// Eight blocks from `at`, as many of them as `count` says are there (from 0
// up), the rest zero.
inline __m512i LoadBlocks(const unsigned char* at, int count) {
    if (count >= 8) return _mm512_loadu_si512(at);
    if (count <= 0) return _mm512_setzero_si512();
    return _mm512_maskz_loadu_epi64(static_cast<__mmask8>((1u << count) - 1), at);
}

inline void StoreBlocks(unsigned char* at, int count, __m512i blocks) {
    if (count >= 8)
        _mm512_storeu_si512(at, blocks);
    else if (count > 0)
        _mm512_mask_storeu_epi64(at, static_cast<__mmask8>((1u << count) - 1), blocks);
}

// Up to 256 blocks, missing ones taken as zero. `rows` holds the matrices'
// rows, two to a 512-bit vector (a type that may alias the planes).
void RunBatch(const TripleDesRoundKeyBits& keys, unsigned char* blocks, int count, Lane256* rows,
              Lane256* state) {
    __m512i* pairs = reinterpret_cast<__m512i*>(rows);
    for (int k = 0; k < kPairs; ++k) pairs[k] = LoadBlocks(blocks + 64 * k, count - 8 * k);
    Transpose(pairs);
    // The initial permutation is the order the planes are taken in.
    for (int p = 0; p < 64; ++p) state[p] = rows[PlaneOfRow(kInitialPermutation[p])];

    Lane256* left = state;
    Lane256* right = state + 32;
    for (int stage = 0; stage < 3; ++stage) {
        for (int round = 0; round < 16; ++round) {
            bitsliced_des::Round<Lane256, TernarySBoxes>(right, left, keys.keyBits[stage],
                                                         keys.sources[stage][round]);
            std::swap(left, right);
        }
        // As in bitsliced_des::RunBatch: only the exchange of the halves
        // remains between stages.
        std::swap(left, right);
    }

    // The final permutation puts bit p of the halves back at bit
    // kInitialPermutation[p] of the block.
    for (int p = 0; p < 64; ++p)
        rows[PlaneOfRow(kInitialPermutation[p])] = p < 32 ? left[p] : right[p - 32];
    Transpose(pairs);
    for (int k = 0; k < kPairs; ++k) StoreBlocks(blocks + 64 * k, count - 8 * k, pairs[k]);
}

// Every block of `blocks`, a batch at a time; the planes held text, so they
// are wiped before the call returns.
void RunTripleDes(const TripleDesRoundKeyBits& keys, unsigned char* blocks, int count) {
    alignas(64) Lane256 rows[64];
    Lane256 state[64];
    for (int first = 0; first < count; first += kBatch) {
        const int n = count - first < kBatch ? count - first : kBatch;
        RunBatch(keys, blocks + 8 * first, n, rows, state);
    }
    SecureWipe(rows, sizeof rows);
    SecureWipe(state, sizeof state);
}

}  // namespace wide_des

// 3-Way sixteen blocks at a time, one block per 32-bit element: the 192
// bytes of sixteen blocks are three 64-byte loads, whose words two element
// permutations each sort into the blocks' first, second and third words,
// and back; a short last group loads and stores only its own blocks.
namespace wide_three_way {

constexpr int kGroup = 16;  // blocks per group

// Element e of word w's permutations: from the pair of loads 0 and 1 (index
// 3e + w, below 32), then from that and load 2 (16 + 3e + w - 32, else e).
struct GatherIndices {
    int first[3][kGroup];
    int second[3][kGroup];
};
constexpr GatherIndices MakeGatherIndices() {
    GatherIndices indices{};
    for (int w = 0; w < 3; ++w) {
        for (int e = 0; e < kGroup; ++e) {
            const int at = 3 * e + w;
            indices.first[w][e] = at < 32 ? at : 0;
            indices.second[w][e] = at < 32 ? e : at - 16;
        }
    }
    return indices;
}
constexpr GatherIndices kGather = MakeGatherIndices();

// Element i of load j back (word g = 16 j + i of the blocks, word g % 3 of
// block g / 3): from words 0 and 1 first, then from that and word 2.
struct ScatterIndices {
    int first[3][kGroup];
    int second[3][kGroup];
};
constexpr ScatterIndices MakeScatterIndices() {
    ScatterIndices indices{};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < kGroup; ++i) {
            const int g = 16 * j + i;
            const int w = g % 3, e = g / 3;
            indices.first[j][i] = w == 0 ? e : w == 1 ? 16 + e : 0;
            indices.second[j][i] = w == 2 ? 16 + e : i;
        }
    }
    return indices;
}
constexpr ScatterIndices kScatter = MakeScatterIndices();

inline __m512i Indices(const int* of) {
    return _mm512_loadu_si512(of);
}

// The four bytes of every element in the other order: bytes 0 and 2 of a
// rotation left by 8, 1 and 3 of one right by 8.
inline __m512i SwapBytes(__m512i x) {
    constexpr __mmask16 kAll = 0xffff;
    return _mm512_ternarylogic_epi32(_mm512_set1_epi32(0x00ff00ff),
                                     _mm512_maskz_rol_epi32(kAll, x, 8),
                                     _mm512_maskz_ror_epi32(kAll, x, 8), 0xca);
}

// Up to 16 blocks at `p`, `count` of them there.
inline void RunGroup(const ThreeWayBlockKey& key, unsigned char* p, int count) {
    __m512i loads[3];
    for (int j = 0; j < 3; ++j) {
        const int words = 3 * count - 16 * j;  // of this load's sixteen, there
        const __mmask16 there = words >= 16  ? __mmask16(0xffff)
                                : words <= 0 ? __mmask16(0)
                                             : static_cast<__mmask16>((1u << words) - 1);
        loads[j] = SwapBytes(_mm512_maskz_loadu_epi32(there, p + 64 * j));
    }
    Words512 a[3];
    for (int w = 0; w < 3; ++w) {
        const __m512i low =
            _mm512_permutex2var_epi32(loads[0], Indices(kGather.first[w]), loads[1]);
        a[w] = reinterpret_cast<Words512>(
            _mm512_permutex2var_epi32(low, Indices(kGather.second[w]), loads[2]));
    }
    three_way_rounds::Run<Words512>(key, a[0], a[1], a[2]);
    const __m512i words[3] = {reinterpret_cast<__m512i>(a[0]), reinterpret_cast<__m512i>(a[1]),
                              reinterpret_cast<__m512i>(a[2])};
    for (int j = 0; j < 3; ++j) {
        const __m512i low =
            _mm512_permutex2var_epi32(words[0], Indices(kScatter.first[j]), words[1]);
        const __m512i out = _mm512_permutex2var_epi32(low, Indices(kScatter.second[j]), words[2]);
        const int n = 3 * count - 16 * j;
        const __mmask16 there = n >= 16  ? __mmask16(0xffff)
                                : n <= 0 ? __mmask16(0)
                                         : static_cast<__mmask16>((1u << n) - 1);
        _mm512_mask_storeu_epi32(p + 64 * j, there, SwapBytes(out));
    }
}

void RunBlocks(const ThreeWayBlockKey& key, unsigned char* blocks, int count) {
    for (int first = 0; first < count; first += kGroup)
        RunGroup(key, blocks + 12 * first, count - first < kGroup ? count - first : kGroup);
}

}  // namespace wide_three_way

}  // namespace

POSCOMM_KERNEL_ENTRY void RunTripleDesBlocksAvx512(const TripleDesRoundKeyBits& keys,
                                                   unsigned char* blocks, int count) {
    wide_des::RunTripleDes(keys, blocks, count);
}

POSCOMM_KERNEL_ENTRY void RunThreeWayBlocksAvx512(const ThreeWayBlockKey& key,
                                                  unsigned char* blocks, int count) {
    wide_three_way::RunBlocks(key, blocks, count);
}

}  // namespace poscomm

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
