#ifndef POSCOMM_CIPHER_THREE_WAY_ROUNDS_H
#define POSCOMM_CIPHER_THREE_WAY_ROUNDS_H

// The 3-Way steps, written once over a word type: a 32-bit word (one block)
// or a vector of 32-bit words (one block per element). The key schedule of
// three_way.cpp and the many-block kernels of cipher_kernels.h instantiate it,
// each with its own instruction set, so everything here has internal linkage.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "poscomm/cipher/cipher_kernels.h"
#include "poscomm/util/util.h"

namespace poscomm {
namespace {

namespace three_way_rounds {

template <typename Word>
inline Word RotateLeft(Word x, int n) {
    return (x << n) | (x >> (32 - n));
}

// The moves of whole bytes within each word that the linear step makes, by
// shifts. A kernel with a byte shuffle instruction supplies its own, one
// instruction each.
struct ShiftedBytes {
    template <typename Word>
    static Word RotateLeft8(Word x) {
        return RotateLeft(x, 8);
    }
    template <typename Word>
    static Word RotateLeft16(Word x) {
        return RotateLeft(x, 16);
    }
    // (x >> 24) ^ (x << 24): the outer bytes exchanged, the inner ones zero.
    template <typename Word>
    static Word OuterBytesExchanged(Word x) {
        return (x >> 24) ^ (x << 24);
    }
};

// The linear step. Each output word is its input word XOR twelve shifted
// words; the six shifts by 16 of all three words make rot16 of their XOR c,
// and rot8 of c covers four of the rest, which leaves four shifts per word.
template <typename Word, typename Bytes = ShiftedBytes>
inline void Theta(Word& a0, Word& a1, Word& a2) {
    const Word c = a0 ^ a1 ^ a2;
    const Word d = Bytes::RotateLeft16(c) ^ Bytes::RotateLeft8(c);
    const Word b0 = a0 ^ d ^ (a1 << 8) ^ (a2 >> 8) ^ Bytes::OuterBytesExchanged(a0);
    const Word b1 = a1 ^ d ^ (a2 << 8) ^ (a0 >> 8) ^ Bytes::OuterBytesExchanged(a1);
    const Word b2 = a2 ^ d ^ (a0 << 8) ^ (a1 >> 8) ^ Bytes::OuterBytesExchanged(a2);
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
template <typename Word, typename Bytes = ShiftedBytes>
inline void Run(const ThreeWayBlockKey& key, Word& a0, Word& a1, Word& a2) {
    if (key.reverseBits) Mu(a0, a1, a2);
    uint32_t complement = 0;  // ~0 once a gamma step has complemented the words
    for (int i = 0; i < key.rounds; ++i) {
        a0 ^= key.k0 ^ (key.constants[i] << 16) ^ complement;
        a1 ^= key.k1 ^ complement;
        a2 ^= key.k2 ^ key.constants[i] ^ complement;
        Theta<Word, Bytes>(a0, a1, a2);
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
    Theta<Word, Bytes>(a0, a1, a2);
    if (key.reverseBits) Mu(a0, a1, a2);
}

// One load or store and a byte swap each.
inline uint32_t LoadBigEndian32(const unsigned char* p) {
    uint32_t x;
    std::memcpy(&x, p, sizeof x);
    return __builtin_bswap32(x);
}

inline void StoreBigEndian32(uint32_t x, unsigned char* p) {
    x = __builtin_bswap32(x);
    std::memcpy(p, &x, sizeof x);
}

// Word w of blocks 0, 1, ... at p, one per element. Built from the words
// themselves rather than through memory, where a wide load of narrow stores
// would wait for them to land.
template <typename Word, size_t... Element>
inline Word LoadWords(const unsigned char* p, int w, std::index_sequence<Element...>) {
    return Word{LoadBigEndian32(p + 12 * Element + 4 * w)...};
}

// As many whole blocks in place as Word has elements.
template <typename Word, typename Bytes>
inline void RunGroup(const ThreeWayBlockKey& key, unsigned char* p) {
    constexpr int kWidth = sizeof(Word) / sizeof(uint32_t);
    constexpr auto kElements = std::make_index_sequence<kWidth>();
    Word a0 = LoadWords<Word>(p, 0, kElements);
    Word a1 = LoadWords<Word>(p, 1, kElements);
    Word a2 = LoadWords<Word>(p, 2, kElements);
    Run<Word, Bytes>(key, a0, a1, a2);
    uint32_t words[3][kWidth];
    std::memcpy(words[0], &a0, sizeof(Word));
    std::memcpy(words[1], &a1, sizeof(Word));
    std::memcpy(words[2], &a2, sizeof(Word));
    for (int b = 0; b < kWidth; ++b) {
        for (int w = 0; w < 3; ++w) StoreBigEndian32(words[w][b], p + 12 * b + 4 * w);
    }
}

// `count` 12-byte blocks in place, as many at a time as Word has elements;
// a short last group runs in a copy padded with zero blocks.
template <typename Word, typename Bytes = ShiftedBytes>
void RunBlocks(const ThreeWayBlockKey& key, unsigned char* blocks, int count) {
    constexpr int kWidth = sizeof(Word) / sizeof(uint32_t);
    int first = 0;
    for (; count - first >= kWidth; first += kWidth)
        RunGroup<Word, Bytes>(key, blocks + 12 * first);
    if (first < count) {
        unsigned char tail[12 * kWidth] = {};
        const size_t size = size_t(12) * (count - first);
        std::memcpy(tail, blocks + 12 * first, size);
        RunGroup<Word, Bytes>(key, tail);
        std::memcpy(blocks + 12 * first, tail, size);
        SecureWipe(tail, sizeof tail);
    }
}

}  // namespace three_way_rounds

}  // namespace
}  // namespace poscomm

#endif
