#ifndef POSCOMM_TESTS_SUPPORT_BLOCK_CIPHER_H
#define POSCOMM_TESTS_SUPPORT_BLOCK_CIPHER_H

// The common face of the one-block-at-a-time ciphers that the tests hold the
// frame transform against: each one is built for one direction and one key,
// so "transform" means encrypt or decrypt according to the class. Objects
// hold key material: they cannot be copied, and their destructors overwrite it.

#include "poscomm/cipher/cipher_direction.h"

namespace poscomm {
namespace test {

class CBlockCipher {
  public:
    CBlockCipher() = default;
    CBlockCipher(const CBlockCipher&) = delete;
    CBlockCipher& operator=(const CBlockCipher&) = delete;
    virtual ~CBlockCipher() = default;

    // input and output hold BlockSize() bytes each; they may be the same block.
    virtual void TransformBlock(const unsigned char* input, unsigned char* output) const = 0;
    virtual void TransformBlockInPlace(unsigned char* block) const = 0;
    virtual int BlockSize() const = 0;
};

}  // namespace test
}  // namespace poscomm

#endif
