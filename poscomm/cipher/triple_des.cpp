#include "poscomm/cipher/triple_des.h"

#include <cstdint>

#include "poscomm/cipher/cipher_kernels.h"
#include "poscomm/cipher/des_permutation.h"
#include "poscomm/cipher/des_round_key_sources.h"
#include "poscomm/cipher/des_sbox_circuits.h"
#include "poscomm/util/util.h"

namespace poscomm {

namespace {

// One initial and one final permutation around all three ciphers: between
// two DES steps the final permutation of one cancels the initial of the next.
void RunThree(const CDesCipher& first, const CDesCipher& second, const CDesCipher& third,
              const unsigned char* input, unsigned char* output) {
    uint32_t hi = word_bits::LoadBigEndian32(input);
    uint32_t lo = word_bits::LoadBigEndian32(input + 4);
    DesInitialPermutation(hi, lo);
    first.Rounds(hi, lo);
    second.Rounds(hi, lo);
    third.Rounds(hi, lo);
    DesFinalPermutation(hi, lo);
    word_bits::StoreBigEndian32(hi, output);
    word_bits::StoreBigEndian32(lo, output + 4);
}

// For each round in the order a stage of each direction runs them, which of
// the stage's key-bit words each round-key bit is: the bit itself (0-63), or
// its complement (64-127) where the S-box circuit takes that input
// complemented.
struct StageSources {
    unsigned char of[16][48];
};
constexpr StageSources MakeStageSources(bool deciphers) {
    StageSources sources{};
    for (int round = 0; round < 16; ++round) {
        const int from = deciphers ? 15 - round : round;
        for (int i = 0; i < 48; ++i) {
            const bool complemented = (kDesSBoxInputComplements[i / 6] >> (i % 6)) & 1;
            sources.of[round][i] =
                static_cast<unsigned char>(kDesRoundKeySources.of[from][i] + (complemented ? 64 : 0));
        }
    }
    return sources;
}
constexpr StageSources kEnciphering = MakeStageSources(false);
constexpr StageSources kDeciphering = MakeStageSources(true);

// The stages of each direction: which 8 key bytes, and whether the stage
// deciphers (runs the rounds' keys backwards).
struct Stage {
    int keyOffset;
    bool deciphers;
};
constexpr Stage kEncryptStages[3] = {{0, false}, {8, true}, {16, false}};
constexpr Stage kDecryptStages[3] = {{16, true}, {8, false}, {0, true}};

}  // namespace

void BuildTripleDesRoundKeyBits(const unsigned char* key, CipherDirection direction,
                                TripleDesRoundKeyBits& keys) {
    const Stage* stages = direction == CipherDirection::kEncrypt ? kEncryptStages : kDecryptStages;
    for (int s = 0; s < 3; ++s) {
        const unsigned char* part = key + stages[s].keyOffset;
        uint64_t* bits = keys.keyBits[s];
        for (int b = 0; b < 64; ++b) {
            bits[b] = 0 - uint64_t((part[b / 8] >> (7 - b % 8)) & 1);
            bits[64 + b] = ~bits[b];
        }
        keys.sources[s] = stages[s].deciphers ? kDeciphering.of : kEnciphering.of;
    }
}

void TransformTripleDesBlocks(const unsigned char* key, CipherDirection direction,
                              unsigned char* blocks, int count) {
    TripleDesRoundKeyBits keys;
    BuildTripleDesRoundKeyBits(key, direction, keys);
    SelectedCipherKernels().tripleDes(keys, blocks, count);
    SecureWipe(&keys, sizeof keys);
}

CTripleDesEncryptor::CTripleDesEncryptor(const unsigned char* key)
    : first(key, CipherDirection::kEncrypt),
      second(key + 8, CipherDirection::kDecrypt),
      third(key + 16, CipherDirection::kEncrypt) {}

void CTripleDesEncryptor::TransformBlock(const unsigned char* input, unsigned char* output) const {
    RunThree(first, second, third, input, output);
}

void CTripleDesEncryptor::TransformBlockInPlace(unsigned char* block) const {
    RunThree(first, second, third, block, block);
}

CTripleDesDecryptor::CTripleDesDecryptor(const unsigned char* key)
    : first(key + 16, CipherDirection::kDecrypt),
      second(key + 8, CipherDirection::kEncrypt),
      third(key, CipherDirection::kDecrypt) {}

void CTripleDesDecryptor::TransformBlock(const unsigned char* input, unsigned char* output) const {
    RunThree(first, second, third, input, output);
}

void CTripleDesDecryptor::TransformBlockInPlace(unsigned char* block) const {
    RunThree(first, second, third, block, block);
}

}  // namespace poscomm
