/*
 * Runs triple DES over one 8-byte block, held as two big-endian words while the rounds of three
 * DES objects work on it. The constructors split the 24-byte key into three parts and choose the
 * directions; from then on both classes pass their members to the same helper in the same order.
 */
#include "support/triple_des_blocks.h"

#include <cstdint>

#include "support/des_permutation.h"
#include "support/word_bits.h"

namespace poscomm {
namespace test {

namespace {

// One initial and one final permutation around all three ciphers: between
// two DES steps the final permutation of one cancels the initial of the next.
void RunThree(const CDesCipher& first, const CDesCipher& second, const CDesCipher& third,
              const unsigned char* input, unsigned char* output) {
    // Both halves are loaded before any output byte is written, so the in-place calls can pass one
    // block as input and output.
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

}  // namespace

// With three equal key parts the second step undoes the first, which leaves single DES.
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

// Undoes the encryptor from its last step back: the key parts come in reverse order, each with the
// opposite direction.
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

}  // namespace test
}  // namespace poscomm
