#ifndef POSCOMM_CIPHER_THREE_WAY_H
#define POSCOMM_CIPHER_THREE_WAY_H

// 3-Way: 96-bit block, 96-bit key, 11 rounds. Block and key are three 32-bit
// words, each loaded and stored big-endian (bytes 0-3 are word 0, byte 0 the
// most significant).

#include <cstdint>

#include "poscomm/cipher/cipher_direction.h"
#include "poscomm/cipher/cipher_kernels.h"

namespace poscomm {

constexpr int kThreeWayKeySize = 12;
constexpr int kThreeWayBlockSize = 12;
constexpr int kThreeWayRounds = 11;

// A 3-Way key in one direction as the kernels take it, with the round
// constants it points to. It holds key material: the caller wipes it, and it
// is not copied (the key points into the object).
struct ThreeWayRoundKeys {
    uint32_t constants[kThreeWayRounds + 1];
    ThreeWayBlockKey key;

    ThreeWayRoundKeys() = default;
    ThreeWayRoundKeys(const ThreeWayRoundKeys&) = delete;
    ThreeWayRoundKeys& operator=(const ThreeWayRoundKeys&) = delete;
};

// The round keys of 3-Way under `key` (12 bytes, the encryption key for both
// directions); the caller wipes them.
void BuildThreeWayRoundKeys(const unsigned char* key, CipherDirection direction,
                            ThreeWayRoundKeys& keys);

// `count` consecutive blocks in place, each on its own, through the kernel
// chosen for this processor, keyed by `key` (12 bytes). The frame transform
// calls this and builds no block objects.
void TransformThreeWayBlocks(const unsigned char* key, CipherDirection direction,
                             unsigned char* blocks, int count);

}  // namespace poscomm

#endif
