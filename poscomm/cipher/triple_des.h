#ifndef POSCOMM_CIPHER_TRIPLE_DES_H
#define POSCOMM_CIPHER_TRIPLE_DES_H

// Triple DES with three independent keys in the encrypt-decrypt-encrypt
// form: encryption E(k3, D(k2, E(k1, block))), decryption
// D(k1, E(k2, D(k3, block))), where k1, k2, k3 are key bytes 0-7, 8-15, 16-23.

#include "poscomm/cipher/cipher_direction.h"
#include "poscomm/cipher/cipher_kernels.h"

namespace poscomm {

constexpr int kTripleDesKeySize = 24;
constexpr int kDesBlockSize = 8;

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

}  // namespace poscomm

#endif
