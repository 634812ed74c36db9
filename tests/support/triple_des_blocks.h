#ifndef POSCOMM_TESTS_SUPPORT_TRIPLE_DES_BLOCKS_H
#define POSCOMM_TESTS_SUPPORT_TRIPLE_DES_BLOCKS_H

// Triple DES one block at a time from three table-driven DES objects, the
// oracle that the bitsliced kernels are held against. Both classes run their
// first, second and third member in that order; only the keys and directions
// the members are built with differ.

#include "support/block_cipher.h"
#include "support/des_cipher.h"

namespace poscomm {
namespace test {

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

}  // namespace test
}  // namespace poscomm

#endif
