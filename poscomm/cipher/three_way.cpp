#include "poscomm/cipher/three_way.h"

#include "poscomm/cipher/cipher_kernels.h"
#include "poscomm/cipher/three_way_rounds.h"
#include "poscomm/util/util.h"

namespace poscomm {

namespace {

using three_way_rounds::LoadBigEndian32;
using three_way_rounds::StoreBigEndian32;

constexpr uint32_t kEncryptionStart = 0x0b0b;
constexpr uint32_t kDecryptionStart = 0xb1b1;

// Each constant is the previous shifted left by one bit, reduced by 0x11011
// when a bit leaves the low 16.
void FillRoundConstants(uint32_t start, uint32_t* table, int count) {
    for (int i = 0; i < count; ++i) {
        table[i] = start;
        start <<= 1;
        if (start & 0x10000u) start ^= 0x11011u;
    }
}

void RunBlock(const ThreeWayBlockKey& key, const unsigned char* input, unsigned char* output) {
    uint32_t a0 = LoadBigEndian32(input);
    uint32_t a1 = LoadBigEndian32(input + 4);
    uint32_t a2 = LoadBigEndian32(input + 8);
    three_way_rounds::Run(key, a0, a1, a2);
    StoreBigEndian32(a0, output);
    StoreBigEndian32(a1, output + 4);
    StoreBigEndian32(a2, output + 8);
}

}  // namespace

CThreeWayEncryptor::CThreeWayEncryptor(const unsigned char* key)
    : k0(LoadBigEndian32(key)), k1(LoadBigEndian32(key + 4)), k2(LoadBigEndian32(key + 8)) {
    FillRoundConstants(kEncryptionStart, roundConstants, roundCount + 1);
}

CThreeWayEncryptor::~CThreeWayEncryptor() {
    SecureWipe(&k0, sizeof k0);
    SecureWipe(&k1, sizeof k1);
    SecureWipe(&k2, sizeof k2);
    SecureWipe(roundConstants, sizeof roundConstants);
}

void CThreeWayEncryptor::TransformBlock(const unsigned char* input, unsigned char* output) const {
    ThreeWayBlockKey key = BlockKey();
    RunBlock(key, input, output);
    SecureWipe(&key, sizeof key);
}

void CThreeWayEncryptor::TransformBlockInPlace(unsigned char* block) const {
    TransformBlock(block, block);
}

ThreeWayBlockKey CThreeWayEncryptor::BlockKey() const {
    return {k0, k1, k2, roundCount, roundConstants, false};
}

void CThreeWayEncryptor::TransformBlocksInPlace(unsigned char* blocks, int count) const {
    ThreeWayBlockKey key = BlockKey();
    SelectedCipherKernels().threeWay(key, blocks, count);
    SecureWipe(&key, sizeof key);
}

CThreeWayDecryptor::CThreeWayDecryptor(const unsigned char* key)
    : k0(LoadBigEndian32(key)), k1(LoadBigEndian32(key + 4)), k2(LoadBigEndian32(key + 8)) {
    FillRoundConstants(kDecryptionStart, roundConstants, roundCount + 1);
    three_way_rounds::Theta(k0, k1, k2);
    three_way_rounds::Mu(k0, k1, k2);
}

CThreeWayDecryptor::~CThreeWayDecryptor() {
    SecureWipe(&k0, sizeof k0);
    SecureWipe(&k1, sizeof k1);
    SecureWipe(&k2, sizeof k2);
    SecureWipe(roundConstants, sizeof roundConstants);
}

void CThreeWayDecryptor::TransformBlock(const unsigned char* input, unsigned char* output) const {
    ThreeWayBlockKey key = BlockKey();
    RunBlock(key, input, output);
    SecureWipe(&key, sizeof key);
}

void CThreeWayDecryptor::TransformBlockInPlace(unsigned char* block) const {
    TransformBlock(block, block);
}

ThreeWayBlockKey CThreeWayDecryptor::BlockKey() const {
    return {k0, k1, k2, roundCount, roundConstants, true};
}

void CThreeWayDecryptor::TransformBlocksInPlace(unsigned char* blocks, int count) const {
    ThreeWayBlockKey key = BlockKey();
    SelectedCipherKernels().threeWay(key, blocks, count);
    SecureWipe(&key, sizeof key);
}

}  // namespace poscomm
