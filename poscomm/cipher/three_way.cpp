#include "poscomm/cipher/three_way.h"

#include "poscomm/cipher/word_bits.h"
#include "poscomm/util/util.h"

namespace poscomm {

namespace {

using word_bits::LoadBigEndian32;
using word_bits::StoreBigEndian32;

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

// The linear step.
void Theta(uint32_t& a0, uint32_t& a1, uint32_t& a2) {
    uint32_t b0 = a0 ^ (a0 >> 16) ^ (a1 << 16) ^ (a1 >> 16) ^ (a2 << 16) ^ (a1 >> 24) ^ (a2 << 8) ^
                  (a2 >> 8) ^ (a0 << 24) ^ (a2 >> 16) ^ (a0 << 16) ^ (a2 >> 24) ^ (a0 << 8);
    uint32_t b1 = a1 ^ (a1 >> 16) ^ (a2 << 16) ^ (a2 >> 16) ^ (a0 << 16) ^ (a2 >> 24) ^ (a0 << 8) ^
                  (a0 >> 8) ^ (a1 << 24) ^ (a0 >> 16) ^ (a1 << 16) ^ (a0 >> 24) ^ (a1 << 8);
    uint32_t b2 = a2 ^ (a2 >> 16) ^ (a0 << 16) ^ (a0 >> 16) ^ (a1 << 16) ^ (a0 >> 24) ^ (a1 << 8) ^
                  (a1 >> 8) ^ (a2 << 24) ^ (a1 >> 16) ^ (a2 << 16) ^ (a1 >> 24) ^ (a2 << 8);
    a0 = b0;
    a1 = b1;
    a2 = b2;
}

// The nonlinear step.
void Gamma(uint32_t& a0, uint32_t& a1, uint32_t& a2) {
    uint32_t b0 = a0 ^ (a1 | ~a2);
    uint32_t b1 = a1 ^ (a2 | ~a0);
    uint32_t b2 = a2 ^ (a0 | ~a1);
    a0 = b0;
    a1 = b1;
    a2 = b2;
}

uint32_t ReverseBits(uint32_t x) {
    x = ((x >> 1) & 0x55555555u) | ((x & 0x55555555u) << 1);
    x = ((x >> 2) & 0x33333333u) | ((x & 0x33333333u) << 2);
    x = ((x >> 4) & 0x0f0f0f0fu) | ((x & 0x0f0f0f0fu) << 4);
    x = ((x >> 8) & 0x00ff00ffu) | ((x & 0x00ff00ffu) << 8);
    return (x >> 16) | (x << 16);
}

// Reverses the order of all 96 bits: word 0 and word 2 trade places.
void Mu(uint32_t& a0, uint32_t& a1, uint32_t& a2) {
    uint32_t b0 = ReverseBits(a2);
    a1 = ReverseBits(a1);
    a2 = ReverseBits(a0);
    a0 = b0;
}

// rho = pi2 . gamma . pi1 . theta
void Rho(uint32_t& a0, uint32_t& a1, uint32_t& a2) {
    using word_bits::RotateLeft;
    using word_bits::RotateRight;
    Theta(a0, a1, a2);
    a0 = RotateRight(a0, 10);  // pi1
    a2 = RotateLeft(a2, 1);
    Gamma(a0, a1, a2);
    a0 = RotateLeft(a0, 1);  // pi2
    a2 = RotateRight(a2, 10);
}

// The round structure shared by both directions; they differ in key and
// constants and in the bit reversal around decryption.
void RunRounds(uint32_t& a0, uint32_t& a1, uint32_t& a2, uint32_t k0, uint32_t k1, uint32_t k2,
               const uint32_t* constants, int rounds) {
    for (int i = 0; i < rounds; ++i) {
        a0 ^= k0 ^ (constants[i] << 16);
        a1 ^= k1;
        a2 ^= k2 ^ constants[i];
        Rho(a0, a1, a2);
    }
    a0 ^= k0 ^ (constants[rounds] << 16);
    a1 ^= k1;
    a2 ^= k2 ^ constants[rounds];
    Theta(a0, a1, a2);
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
    uint32_t a0 = LoadBigEndian32(input);
    uint32_t a1 = LoadBigEndian32(input + 4);
    uint32_t a2 = LoadBigEndian32(input + 8);
    RunRounds(a0, a1, a2, k0, k1, k2, roundConstants, roundCount);
    StoreBigEndian32(a0, output);
    StoreBigEndian32(a1, output + 4);
    StoreBigEndian32(a2, output + 8);
}

void CThreeWayEncryptor::TransformBlockInPlace(unsigned char* block) const {
    TransformBlock(block, block);
}

CThreeWayDecryptor::CThreeWayDecryptor(const unsigned char* key)
    : k0(LoadBigEndian32(key)), k1(LoadBigEndian32(key + 4)), k2(LoadBigEndian32(key + 8)) {
    FillRoundConstants(kDecryptionStart, roundConstants, roundCount + 1);
    Theta(k0, k1, k2);
    Mu(k0, k1, k2);
}

CThreeWayDecryptor::~CThreeWayDecryptor() {
    SecureWipe(&k0, sizeof k0);
    SecureWipe(&k1, sizeof k1);
    SecureWipe(&k2, sizeof k2);
    SecureWipe(roundConstants, sizeof roundConstants);
}

void CThreeWayDecryptor::TransformBlock(const unsigned char* input, unsigned char* output) const {
    uint32_t a0 = LoadBigEndian32(input);
    uint32_t a1 = LoadBigEndian32(input + 4);
    uint32_t a2 = LoadBigEndian32(input + 8);
    Mu(a0, a1, a2);
    RunRounds(a0, a1, a2, k0, k1, k2, roundConstants, roundCount);
    Mu(a0, a1, a2);
    StoreBigEndian32(a0, output);
    StoreBigEndian32(a1, output + 4);
    StoreBigEndian32(a2, output + 8);
}

void CThreeWayDecryptor::TransformBlockInPlace(unsigned char* block) const {
    TransformBlock(block, block);
}

}  // namespace poscomm
