#ifndef POSCOMM_TESTS_SUPPORT_DES_CIPHER_H
#define POSCOMM_TESTS_SUPPORT_DES_CIPHER_H

// Single DES on 8-byte blocks, bytes in the standard big-endian bit order.
// The key schedule is built once at construction; the lowest bit of every
// key byte (the parity bit) is ignored.

#include <cstdint>

#include "support/block_cipher.h"

namespace poscomm {
namespace test {

class CDesCipher final : public CBlockCipher {
  public:
    static constexpr int kKeySize = 8;
    static constexpr int kBlockSize = 8;
    // 16 rounds, two words each: the eight 6-bit groups of a round key,
    // odd-numbered groups in the first word, even-numbered in the second.
    static constexpr int kScheduleWords = 32;

    CDesCipher(const unsigned char* key, CipherDirection direction);
    ~CDesCipher() override;

    void TransformBlock(const unsigned char* input, unsigned char* output) const override;
    void TransformBlockInPlace(unsigned char* block) const override;
    int BlockSize() const override { return kBlockSize; }

    // The 16 rounds on the two halves after the initial permutation, each
    // half rotated left by one bit (see des_permutation.h); the halves come
    // back swapped, ready for the final permutation or for the next DES.
    void Rounds(uint32_t& left, uint32_t& right) const;

  private:
    uint32_t keySchedule[kScheduleWords];
};

}  // namespace test
}  // namespace poscomm

#endif
