#ifndef POSCOMM_CIPHER_BITSLICED_TRIPLE_DES_H
#define POSCOMM_CIPHER_BITSLICED_TRIPLE_DES_H

// The bitsliced Triple DES shared by the kernels of cipher_kernels.h,
// written once over a lane type: a 64-bit word (64 blocks at a time) or a
// vector of 64-bit words (64 blocks per word). Each kernel's file instantiates
// it for its lane type, with the instruction set of that kernel; everything
// here therefore has internal linkage, so that no copy built for a wider
// instruction set can stand in for another file's.
//
// Lane n of a bit plane holds one bit of block n. The permutations and the
// expansion are only a choice of plane, so they cost nothing; the S-boxes are
// the circuits of des_sbox_circuits.h, and each round-key bit is one word of
// all ones or all zeros, complemented where a circuit takes its input
// complemented (TripleDesRoundKeyBits), so adding it is one XOR.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "poscomm/cipher/cipher_kernels.h"
#include "poscomm/cipher/des_sbox_circuits.h"
#include "poscomm/cipher/des_tables.h"
#include "poscomm/util/util.h"

namespace poscomm {
namespace {

namespace bitsliced_des {

using des_tables::kExpansion;
using des_tables::kInitialPermutation;
using des_tables::kPermutation;

// Where each S-box output bit lands in the round function's result: the
// inverse of the permutation P, counted from 0.
struct OutputPositions {
    unsigned char of[32];
};
constexpr OutputPositions MakeOutputPositions() {
    OutputPositions positions{};
    for (int i = 0; i < 32; ++i) positions.of[kPermutation[i] - 1] = static_cast<unsigned char>(i);
    return positions;
}
constexpr OutputPositions kOutputPositions = MakeOutputPositions();

// Exchanges bit (row i, column c) with bit (row c, column i) of a 64 x 64 bit
// matrix held as 64 words, in six rounds of block exchanges: afterwards bit j
// of word c is what bit c of word j was. Its own inverse. A lane of several
// words holds that many matrices side by side, one per word, and transposes
// them all at once.
template <typename Lane>
inline void Transpose64(Lane* rows) {
    static constexpr uint64_t kMasks[6] = {0x00000000ffffffffull, 0x0000ffff0000ffffull,
                                           0x00ff00ff00ff00ffull, 0x0f0f0f0f0f0f0f0full,
                                           0x3333333333333333ull, 0x5555555555555555ull};
    int step = 0;
    for (int span = 32; span >= 1; span >>= 1, ++step) {
        const uint64_t mask = kMasks[step];
        for (int i = 0; i < 64; ++i) {
            if (i & span) continue;
            const Lane t = ((rows[i] >> span) ^ rows[i + span]) & mask;
            rows[i + span] ^= t;
            rows[i] ^= t << span;
        }
    }
}

inline uint64_t LoadBigEndian64(const unsigned char* p) {
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value = (value << 8) | p[i];
    return value;
}

inline void StoreBigEndian64(uint64_t value, unsigned char* p) {
    for (int i = 7; i >= 0; --i, value >>= 8) p[i] = static_cast<unsigned char>(value);
}

// The S-boxes of a round as two-input circuits: the round key added to the
// six inputs, the circuit, its four outputs added to the left half.
struct TwoInputSBoxes {
    template <int Box, typename Lane>
    static POSCOMM_SBOX_INLINE void Apply(const Lane* right, Lane* left, const uint64_t* keyBits,
                                          const unsigned char* sources) {
        Lane x[6];
        Lane y[4];
        // A key bit is one word, all ones or all zeros, spread over the lane.
        // The loops are unrolled whatever the optimisation level, so that the
        // circuit's inputs and outputs are registers rather than arrays.
#pragma GCC unroll 6
        for (int i = 0; i < 6; ++i)
            x[i] = right[kExpansion[6 * Box + i] - 1] ^ keyBits[sources[6 * Box + i]];
        if constexpr (Box == 0) DesSBox1(x, y);
        if constexpr (Box == 1) DesSBox2(x, y);
        if constexpr (Box == 2) DesSBox3(x, y);
        if constexpr (Box == 3) DesSBox4(x, y);
        if constexpr (Box == 4) DesSBox5(x, y);
        if constexpr (Box == 5) DesSBox6(x, y);
        if constexpr (Box == 6) DesSBox7(x, y);
        if constexpr (Box == 7) DesSBox8(x, y);
#pragma GCC unroll 4
        for (int m = 0; m < 4; ++m) left[kOutputPositions.of[4 * Box + m]] ^= y[m];
    }
};

// left ^= f(right, key), through the S-box circuits of SBoxes.
template <typename Lane, typename SBoxes>
inline void Round(const Lane* right, Lane* left, const uint64_t* keyBits,
                  const unsigned char* sources) {
    SBoxes::template Apply<0>(right, left, keyBits, sources);
    SBoxes::template Apply<1>(right, left, keyBits, sources);
    SBoxes::template Apply<2>(right, left, keyBits, sources);
    SBoxes::template Apply<3>(right, left, keyBits, sources);
    SBoxes::template Apply<4>(right, left, keyBits, sources);
    SBoxes::template Apply<5>(right, left, keyBits, sources);
    SBoxes::template Apply<6>(right, left, keyBits, sources);
    SBoxes::template Apply<7>(right, left, keyBits, sources);
}

// Row j of the blocks' matrices: word g is block 64 g + j, or zero past the
// last block. Built from the words themselves rather than through memory,
// where a wide load of narrow stores would wait for them to land.
template <typename Lane, size_t... Group>
inline Lane LoadRow(const unsigned char* blocks, int j, int count, std::index_sequence<Group...>) {
    return Lane{(64 * int(Group) + j < count ? LoadBigEndian64(blocks + 8 * (64 * Group + j))
                                             : uint64_t{0})...};
}

// Up to 64 * (words per lane) blocks from `blocks`, missing ones taken as
// zero. Word g of every lane belongs to blocks 64 g to 64 g + 63.
template <typename Lane, typename SBoxes>
void RunBatch(const TripleDesRoundKeyBits& keys, unsigned char* blocks, int count, Lane* rows,
              Lane* state) {
    constexpr int kWords = sizeof(Lane) / sizeof(uint64_t);
    for (int j = 0; j < 64; ++j)
        rows[j] = LoadRow<Lane>(blocks, j, count, std::make_index_sequence<kWords>());
    Transpose64(rows);
    // Row c now holds bit 64 - c (from 1 at the top) of every block. The
    // initial permutation is the order the planes are taken in.
    for (int p = 0; p < 64; ++p) state[p] = rows[64 - kInitialPermutation[p]];

    Lane* left = state;
    Lane* right = state + 32;
    for (int stage = 0; stage < 3; ++stage) {
        for (int round = 0; round < 16; ++round) {
            Round<Lane, SBoxes>(right, left, keys.keyBits[stage], keys.sources[stage][round]);
            Lane* swap = left;
            left = right;
            right = swap;
        }
        // The halves come out of the last round exchanged; the next stage's
        // initial permutation would undo this stage's final one, so only the
        // exchange remains between stages.
        Lane* swap = left;
        left = right;
        right = swap;
    }

    // The final permutation puts bit p of the halves back at bit
    // kInitialPermutation[p] of the block.
    for (int p = 0; p < 64; ++p)
        rows[64 - kInitialPermutation[p]] = p < 32 ? left[p] : right[p - 32];
    Transpose64(rows);
    for (int j = 0; j < 64; ++j) {
        uint64_t words[kWords];
        std::memcpy(words, &rows[j], sizeof(Lane));
        for (int g = 0; g < kWords; ++g) {
            const int block = 64 * g + j;
            if (block < count) StoreBigEndian64(words[g], blocks + 8 * block);
        }
    }
}

// Every block of `blocks`, a batch at a time; the planes held text, so they
// are wiped before the call returns. A kernel whose processor has other
// logic instructions brings its own S-box circuits.
template <typename Lane, typename SBoxes = TwoInputSBoxes>
void RunTripleDes(const TripleDesRoundKeyBits& keys, unsigned char* blocks, int count) {
    constexpr int kBatch = 64 * int(sizeof(Lane) / sizeof(uint64_t));
    Lane rows[64];
    Lane state[64];
    for (int first = 0; first < count; first += kBatch) {
        const int n = count - first < kBatch ? count - first : kBatch;
        RunBatch<Lane, SBoxes>(keys, blocks + 8 * first, n, rows, state);
    }
    SecureWipe(rows, sizeof rows);
    SecureWipe(state, sizeof state);
}

}  // namespace bitsliced_des

}  // namespace
}  // namespace poscomm

#endif
