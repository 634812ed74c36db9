#include "support/des_cipher.h"

#include <array>
#include <utility>

#include "poscomm/cipher/des_round_key_sources.h"
#include "poscomm/cipher/des_tables.h"
#include "poscomm/util/util.h"
#include "support/des_permutation.h"

namespace poscomm {
namespace test {

namespace {

using des_tables::kPermutation;
using des_tables::kSBoxes;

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

}  // namespace test
}  // namespace poscomm
