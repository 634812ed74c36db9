#ifndef POSCOMM_CIPHER_THREE_WAY_ROUNDS_H
#define POSCOMM_CIPHER_THREE_WAY_ROUNDS_H

// The 3-Way steps, written once over a word type: a 32-bit word (one block)
// or a vector of 32-bit words (one block per element). The block objects of
// three_way.h and the many-block kernels of cipher_kernels.h instantiate it,
// each with its own instruction set, so everything here has internal linkage.

#include <cstdint>
#include <cstring>

#include "poscomm/cipher/cipher_kernels.h"

namespace poscomm {
namespace {

namespace three_way_rounds {

template <typename Word>
inline Word RotateLeft(Word x, int n) {
    return (x << n) | (x >> (32 - n));
}

// The linear step. Each output word is its input word XOR twelve shifted
// words; the six shifts by 16 of all three words make rot16 of their XOR c,
// and rot8 of c covers four of the rest, which leaves four shifts per word.
template <typename Word>
inline void Theta(Word& a0, Word& a1, Word& a2) {
    const Word c = a0 ^ a1 ^ a2;
    const Word d = RotateLeft(c, 16) ^ RotateLeft(c, 8);
    const Word b0 = a0 ^ d ^ (a1 << 8) ^ (a2 >> 8) ^ (a0 >> 24) ^ (a0 << 24);
    const Word b1 = a1 ^ d ^ (a2 << 8) ^ (a0 >> 8) ^ (a1 >> 24) ^ (a1 << 24);
    const Word b2 = a2 ^ d ^ (a0 << 8) ^ (a1 >> 8) ^ (a2 >> 24) ^ (a2 << 24);
    a0 = b0;
    a1 = b1;
    a2 = b2;
}

// The nonlinear step, b0 = a0 ^ (a1 | ~a2) and so on, giving every word
// complemented: a0 ^ (a2 & ~a1) is ~b0, one AND-NOT instead of a NOT and an
// OR. The complements come off at the next key addition, which adds the
// complemented key.
template <typename Word>
inline void ComplementedGamma(Word& a0, Word& a1, Word& a2) {
    const Word b0 = a0 ^ (a2 & ~a1);
    const Word b1 = a1 ^ (a0 & ~a2);
    const Word b2 = a2 ^ (a1 & ~a0);
    a0 = b0;
    a1 = b1;
    a2 = b2;
}

template <typename Word>
inline Word ReverseBits(Word x) {
    x = ((x >> 1) & 0x55555555u) | ((x & 0x55555555u) << 1);
    x = ((x >> 2) & 0x33333333u) | ((x & 0x33333333u) << 2);
    x = ((x >> 4) & 0x0f0f0f0fu) | ((x & 0x0f0f0f0fu) << 4);
    x = ((x >> 8) & 0x00ff00ffu) | ((x & 0x00ff00ffu) << 8);
    return (x >> 16) | (x << 16);
}

// Reverses the order of all 96 bits: word 0 and word 2 trade places.
template <typename Word>
inline void Mu(Word& a0, Word& a1, Word& a2) {
    const Word b0 = ReverseBits(a2);
    a1 = ReverseBits(a1);
    a2 = ReverseBits(a0);
    a0 = b0;
}

// The rounds shared by both directions; they differ in key and constants and
// in the bit reversal around decryption. rho = pi2 . gamma . pi1 . theta.
template <typename Word>
inline void Run(const ThreeWayBlockKey& key, Word& a0, Word& a1, Word& a2) {
    if (key.reverseBits) Mu(a0, a1, a2);
    uint32_t complement = 0;  // ~0 once a gamma step has complemented the words
    for (int i = 0; i < key.rounds; ++i) {
        a0 ^= key.k0 ^ (key.constants[i] << 16) ^ complement;
        a1 ^= key.k1 ^ complement;
        a2 ^= key.k2 ^ key.constants[i] ^ complement;
        Theta(a0, a1, a2);
        a0 = RotateLeft(a0, 22);  // pi1
        a2 = RotateLeft(a2, 1);
        ComplementedGamma(a0, a1, a2);
        a0 = RotateLeft(a0, 1);  // pi2, which a complement passes through
        a2 = RotateLeft(a2, 22);
        complement = ~uint32_t{0};
    }
    a0 ^= key.k0 ^ (key.constants[key.rounds] << 16) ^ complement;
    a1 ^= key.k1 ^ complement;
    a2 ^= key.k2 ^ key.constants[key.rounds] ^ complement;
    Theta(a0, a1, a2);
    if (key.reverseBits) Mu(a0, a1, a2);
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

// `count` 12-byte blocks in place, as many at a time as Word has elements;
// a short last group is padded with zero blocks that are not written back.
template <typename Word>
void RunBlocks(const ThreeWayBlockKey& key, unsigned char* blocks, int count) {
    constexpr int kWidth = sizeof(Word) / sizeof(uint32_t);
    for (int first = 0; first < count; first += kWidth) {
        uint32_t words[3][kWidth];
        for (int b = 0; b < kWidth; ++b) {
            for (int w = 0; w < 3; ++w)
                words[w][b] = first + b < count ? LoadBigEndian32(blocks + 12 * (first + b) + 4 * w)
                                                : 0;
        }
        Word a0, a1, a2;
        std::memcpy(&a0, words[0], sizeof(Word));
        std::memcpy(&a1, words[1], sizeof(Word));
        std::memcpy(&a2, words[2], sizeof(Word));
        Run(key, a0, a1, a2);
        std::memcpy(words[0], &a0, sizeof(Word));
        std::memcpy(words[1], &a1, sizeof(Word));
        std::memcpy(words[2], &a2, sizeof(Word));
        for (int b = 0; b < kWidth && first + b < count; ++b) {
            for (int w = 0; w < 3; ++w)
                StoreBigEndian32(words[w][b], blocks + 12 * (first + b) + 4 * w);
        }
    }
}

}  // namespace three_way_rounds

}  // namespace
}  // namespace poscomm

#endif
