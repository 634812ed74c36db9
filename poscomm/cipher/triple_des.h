#ifndef POSCOMM_CIPHER_TRIPLE_DES_H
#define POSCOMM_CIPHER_TRIPLE_DES_H

// Triple DES with three independent keys in the encrypt-decrypt-encrypt
// form: encryption E(k3, D(k2, E(k1, block))), decryption
// D(k1, E(k2, D(k3, block))), where k1, k2, k3 are key bytes 0-7, 8-15, 16-23.
// Both classes run their first, second and third member in that order; only
// the keys and directions the members are built with differ.

#include "poscomm/cipher/block_cipher.h"
#include "poscomm/cipher/cipher_kernels.h"
#include "poscomm/cipher/des_cipher.h"

namespace poscomm {

constexpr int kTripleDesKeySize = 24;

// The round keys of Triple DES under `key` (24 bytes) in one direction, as
// the kernels take them: the key's bits and the fixed tables of the key
// schedule; the caller wipes them.
void BuildTripleDesRoundKeyBits(const unsigned char* key, CipherDirection direction,
                                TripleDesRoundKeyBits& keys);

// `count` consecutive blocks in place, each on its own, through the bitsliced
// kernel chosen for this processor, keyed by `key` (24 bytes). The frame
// transform calls this and builds no block objects.
void TransformTripleDesBlocks(const unsigned char* key, CipherDirection direction,
                              unsigned char* blocks, int count);

class CTripleDesEncryptor final : public CBlockCipher {
public:
  explicit CTripleDesEncryptor(const unsigned char* key);  // 24 bytes

  void TransformBlock(const unsigned char* input, unsigned char* output) const override;
  void TransformBlockInPlace(unsigned char* block) const override;
  int BlockSize() const override { return CDesCipher::kBlockSize; }

private:
  CDesCipher first;   // E, key bytes 0-7
  CDesCipher second;  // D, key bytes 8-15
  CDesCipher third;   // E, key bytes 16-23
};

class CTripleDesDecryptor final : public CBlockCipher {
public:
  explicit CTripleDesDecryptor(const unsigned char* key);  // 24 bytes

  void TransformBlock(const unsigned char* input, unsigned char* output) const override;
  void TransformBlockInPlace(unsigned char* block) const override;
  int BlockSize() const override { return CDesCipher::kBlockSize; }

private:
  CDesCipher first;   // D, key bytes 16-23
  CDesCipher second;  // E, key bytes 8-15
  CDesCipher third;   // D, key bytes 0-7
};

}  // namespace poscomm

#endif
