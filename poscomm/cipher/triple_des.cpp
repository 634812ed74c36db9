#include "poscomm/cipher/triple_des.h"

#include <cstdint>

#include "poscomm/cipher/des_permutation.h"
#include "poscomm/cipher/cipher_kernels.h"
#include "poscomm/util/util.h"

namespace poscomm {

namespace {

// One initial and one final permutation around all three ciphers: between
// two DES steps the final permutation of one cancels the initial of the next.
void RunThree(const CDesCipher& first, const CDesCipher& second, const CDesCipher& third,
              const unsigned char* input, unsigned char* output) {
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

void RoundKeyBitsOfThree(const CDesCipher& first, const CDesCipher& second,
                         const CDesCipher& third, TripleDesRoundKeyBits& keys) {
    first.RoundKeyBits(keys.bits[0]);
    second.RoundKeyBits(keys.bits[1]);
    third.RoundKeyBits(keys.bits[2]);
}

// The round keys are copied as bits for the kernel and wiped as soon as the
// blocks are done.
template <typename TripleDes>
void RunOverBlocks(const TripleDes& cipher, unsigned char* blocks, int count) {
    TripleDesRoundKeyBits keys;
    cipher.RoundKeyBits(keys);
    SelectedCipherKernels().tripleDes(keys, blocks, count);
    SecureWipe(&keys, sizeof keys);
}

}  // namespace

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

void CTripleDesEncryptor::TransformBlocksInPlace(unsigned char* blocks, int count) const {
    RunOverBlocks(*this, blocks, count);
}

void CTripleDesEncryptor::RoundKeyBits(TripleDesRoundKeyBits& keys) const {
    RoundKeyBitsOfThree(first, second, third, keys);
}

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

void CTripleDesDecryptor::TransformBlocksInPlace(unsigned char* blocks, int count) const {
    RunOverBlocks(*this, blocks, count);
}

void CTripleDesDecryptor::RoundKeyBits(TripleDesRoundKeyBits& keys) const {
    RoundKeyBitsOfThree(first, second, third, keys);
}

}  // namespace poscomm
