/*
 * Prepares a 3-Way key for one direction and runs blocks through the selected kernel. Key words
 * and round constants sit in one object that TransformThreeWayBlocks builds for a single call and
 * then wipes. Both directions share the same rounds; decryption differs in its constants, its
 * converted key and the flag for bit reversal.
 */
#include "poscomm/cipher/three_way.h"

#include "poscomm/cipher/cipher_kernels.h"
#include "poscomm/cipher/three_way_rounds.h"
#include "poscomm/util/util.h"

namespace poscomm {

namespace {

constexpr uint32_t kEncryptionStart = 0x0b0b;
constexpr uint32_t kDecryptionStart = 0xb1b1;

// Each constant is the previous shifted left by one bit, reduced by 0x11011
// when a bit leaves the low 16.
void FillRoundConstants(uint32_t start, uint32_t* table, int count) {
    for (int i = 0; i < count; ++i) {
        table[i] = start;
        start <<= 1;
        // Encryption runs 0x0b0b, 0x1616, 0x2c2c, 0x5858, 0xb0b0; the next shift gives 0x16160,
        // which the XOR turns into 0x7171.
        if (start & 0x10000u) start ^= 0x11011u;
    }
}

}  // namespace

void BuildThreeWayRoundKeys(const unsigned char* key, CipherDirection direction,
                            ThreeWayRoundKeys& keys) {
    const bool decrypts = direction == CipherDirection::kDecrypt;
    uint32_t k0 = three_way_rounds::LoadBigEndian32(key);
    uint32_t k1 = three_way_rounds::LoadBigEndian32(key + 4);
    uint32_t k2 = three_way_rounds::LoadBigEndian32(key + 8);
    // One constant more than there are rounds, as the closing key addition uses one too.
    FillRoundConstants(decrypts ? kDecryptionStart : kEncryptionStart, keys.constants,
                       kThreeWayRounds + 1);
    if (decrypts) {
        // The decryption key: mu(theta(encryption key)).
        three_way_rounds::Theta(k0, k1, k2);
        three_way_rounds::Mu(k0, k1, k2);
    }
    keys.key = {k0, k1, k2, kThreeWayRounds, keys.constants, decrypts};
    SecureWipe(&k0, sizeof k0);
    SecureWipe(&k1, sizeof k1);
    SecureWipe(&k2, sizeof k2);
}

void TransformThreeWayBlocks(const unsigned char* key, CipherDirection direction,
                             unsigned char* blocks, int count) {
    ThreeWayRoundKeys keys;
    BuildThreeWayRoundKeys(key, direction, keys);
    SelectedCipherKernels().threeWay(keys.key, blocks, count);
    SecureWipe(&keys, sizeof keys);
}

}  // namespace poscomm
