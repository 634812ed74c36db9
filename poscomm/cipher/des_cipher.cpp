#include "poscomm/cipher/des_cipher.h"

#include <array>
#include <utility>

#include "poscomm/cipher/des_permutation.h"
#include "poscomm/cipher/des_round_key_sources.h"
#include "poscomm/util/util.h"

namespace poscomm {

namespace {

// The tables as the DES standard prints them: bit numbers count from 1 at
// the most significant bit.

constexpr unsigned char kPermutation[32] = {
    16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,  //
    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

constexpr unsigned char kSBoxes[8][4][16] = {
    {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
     {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
     {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
     {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
     {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
     {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
     {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
     {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
     {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
     {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
     {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
     {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
     {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
     {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
     {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
     {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
     {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}}};

// S-box and permutation combined: entry [box][six input bits] is the
// permuted output of that box alone, rotated left by one bit like the halves.
// The rounds OR eight entries instead of substituting and permuting bits.
using SpTable = std::array<std::array<uint32_t, 64>, 8>;

constexpr SpTable MakeSpTable() {
    SpTable table{};
    for (int box = 0; box < 8; ++box) {
        for (int bits = 0; bits < 64; ++bits) {
            int row = ((bits >> 4) & 2) | (bits & 1);
            int column = (bits >> 1) & 15;
            uint32_t substituted = uint32_t(kSBoxes[box][row][column]) << (28 - 4 * box);
            uint32_t permuted = 0;
            for (int i = 0; i < 32; ++i) {
                if (substituted & (0x80000000u >> (kPermutation[i] - 1)))
                    permuted |= 0x80000000u >> i;
            }
            table[box][bits] = (permuted << 1) | (permuted >> 31);
        }
    }
    return table;
}

constexpr SpTable kSp = MakeSpTable();

// Builds the 16 round keys in the order of encryption: each key bit is spread
// to a byte of its own, then gathered six at a time into the groups.
void BuildEncryptionSchedule(const unsigned char* key, uint32_t* schedule) {
    unsigned char keyBits[64];
    for (int i = 0; i < 64; ++i) keyBits[i] = (key[i / 8] >> (7 - i % 8)) & 1;

    for (int round = 0; round < 16; ++round) {
        const unsigned char* source = kDesRoundKeySources.of[round];
        uint32_t odd = 0, even = 0;  // groups 1,3,5,7 and 2,4,6,8, one per byte
        for (int group = 0; group < 8; ++group, source += 6) {
            uint32_t six = 0;
            for (int i = 0; i < 6; ++i) six = (six << 1) | keyBits[source[i]];
            uint32_t& word = (group % 2 == 0) ? odd : even;
            word |= six << (24 - 8 * (group / 2));
        }
        schedule[2 * round] = odd;
        schedule[2 * round + 1] = even;
    }
    SecureWipe(keyBits, sizeof keyBits);
}

}  // namespace

CDesCipher::CDesCipher(const unsigned char* key, CipherDirection direction) {
    BuildEncryptionSchedule(key, keySchedule);
    if (direction == CipherDirection::kDecrypt) {
        for (int round = 0; round < 8; ++round) {
            int other = 15 - round;
            std::swap(keySchedule[2 * round], keySchedule[2 * other]);
            std::swap(keySchedule[2 * round + 1], keySchedule[2 * other + 1]);
        }
    }
}

CDesCipher::~CDesCipher() {
    SecureWipe(keySchedule, sizeof keySchedule);
}

void CDesCipher::Rounds(uint32_t& left, uint32_t& right) const {
    using word_bits::RotateRight;
    const uint32_t* k = keySchedule;
    for (int round = 0; round < 16; ++round, k += 2) {
        // The expansion's odd groups are the right half rotated by four more
        // bits; its even groups are the (already rotated) right half itself.
        uint32_t odd = RotateRight(right, 4) ^ k[0];
        uint32_t even = right ^ k[1];
        uint32_t f = kSp[6][odd & 0x3f] | kSp[4][(odd >> 8) & 0x3f] | kSp[2][(odd >> 16) & 0x3f] |
                     kSp[0][(odd >> 24) & 0x3f] | kSp[7][even & 0x3f] | kSp[5][(even >> 8) & 0x3f] |
                     kSp[3][(even >> 16) & 0x3f] | kSp[1][(even >> 24) & 0x3f];
        uint32_t next = left ^ f;
        left = right;
        right = next;
    }
    std::swap(left, right);
}

void CDesCipher::TransformBlock(const unsigned char* input, unsigned char* output) const {
    uint32_t hi = word_bits::LoadBigEndian32(input);
    uint32_t lo = word_bits::LoadBigEndian32(input + 4);
    DesInitialPermutation(hi, lo);
    Rounds(hi, lo);
    DesFinalPermutation(hi, lo);
    word_bits::StoreBigEndian32(hi, output);
    word_bits::StoreBigEndian32(lo, output + 4);
}

void CDesCipher::TransformBlockInPlace(unsigned char* block) const {
    TransformBlock(block, block);
}

}  // namespace poscomm
