#ifndef POSCOMM_CIPHER_THREE_WAY_H
#define POSCOMM_CIPHER_THREE_WAY_H

// 3-Way: 96-bit block, 96-bit key, 11 rounds. Block and key are three 32-bit
// words, each loaded and stored big-endian (bytes 0-3 are word 0, byte 0 the
// most significant).

#include <cstdint>

#include "poscomm/cipher/block_cipher.h"
#include "poscomm/cipher/cipher_kernels.h"

namespace poscomm {

constexpr int kThreeWayKeySize = 12;
constexpr int kThreeWayBlockSize = 12;
constexpr int kThreeWayRounds = 11;

class CThreeWayEncryptor final : public CBlockCipher {
public:
    explicit CThreeWayEncryptor(const unsigned char* key);  // 12 bytes
    ~CThreeWayEncryptor() override;

    void TransformBlock(const unsigned char* input, unsigned char* output) const override;
    void TransformBlockInPlace(unsigned char* block) const override;
    int BlockSize() const override { return kThreeWayBlockSize; }

    // `count` consecutive blocks in place, each on its own, several at a time
    // through the kernel chosen for this processor; the same bytes as
    // TransformBlockInPlace on each block.
    void TransformBlocksInPlace(unsigned char* blocks, int count) const;
    // The key as the kernels take it; it points into this object.
    ThreeWayBlockKey BlockKey() const;

private:
    uint32_t k0, k1, k2;
    int roundCount = kThreeWayRounds;
    uint32_t roundConstants[kThreeWayRounds + 1];
};

class CThreeWayDecryptor final : public CBlockCipher {
public:
    explicit CThreeWayDecryptor(const unsigned char* key);  // 12 bytes, the encryption key
    ~CThreeWayDecryptor() override;

    void TransformBlock(const unsigned char* input, unsigned char* output) const override;
    void TransformBlockInPlace(unsigned char* block) const override;
    int BlockSize() const override { return kThreeWayBlockSize; }

    // `count` consecutive blocks in place, each on its own, several at a time
    // through the kernel chosen for this processor; the same bytes as
    // TransformBlockInPlace on each block.
    void TransformBlocksInPlace(unsigned char* blocks, int count) const;
    // The key as the kernels take it; it points into this object.
    ThreeWayBlockKey BlockKey() const;

private:
    uint32_t k0, k1, k2;  // the decryption key: mu(theta(encryption key))
    int roundCount = kThreeWayRounds;
    uint32_t roundConstants[kThreeWayRounds + 1];
};

}  // namespace poscomm

#endif
