#include "poscomm/cipher/triple_des.h"

#include <cstdint>

#include "poscomm/cipher/cipher_kernels.h"
#include "poscomm/cipher/des_round_key_sources.h"
#include "poscomm/cipher/des_sbox_circuits.h"
#include "poscomm/util/util.h"

namespace poscomm {

namespace {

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
            sources.of[round][i] = static_cast<unsigned char>(kDesRoundKeySources.of[from][i] +
                                                              (complemented ? 64 : 0));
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
        // Byte by byte, so that every shift is a constant once the bits of a
        // byte are unrolled.
        for (int byte = 0; byte < 8; ++byte) {
            const uint64_t value = part[byte];
#pragma GCC unroll 8
            for (int bit = 0; bit < 8; ++bit) {
                const uint64_t word = 0 - ((value >> (7 - bit)) & 1);
                bits[8 * byte + bit] = word;
                bits[64 + 8 * byte + bit] = ~word;
            }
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

}  // namespace poscomm
