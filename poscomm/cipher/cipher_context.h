#ifndef POSCOMM_CIPHER_CIPHER_CONTEXT_H
#define POSCOMM_CIPHER_CIPHER_CONTEXT_H

// The state of one entry-point call: the two keys, side by side in the key
// area. It lives on the caller's stack for that call and transforms the
// caller's frame where it lies; the destructor overwrites the keys.

#include "poscomm/cipher/cipher.h"

namespace poscomm {

// Positions in the key area.
constexpr int kTripleDesKeyOffset = 0;  // 24 bytes, then a zero byte
constexpr int kThreeWayKeyOffset = 25;  // 12 bytes, then a zero byte
constexpr int kKeyAreaSize = 38;
constexpr int kBasePhrase24Length = 24;
constexpr int kBasePhrase12Length = 12;

class CCipherContext {
  public:
    // phrase24 and phrase12 are the base phrases, 24 and 12 characters.
    CCipherContext(const char* phrase24, const char* phrase12);
    CCipherContext(const CCipherContext&) = delete;
    CCipherContext& operator=(const CCipherContext&) = delete;
    ~CCipherContext();

    // The frame transform over frame (1056 bytes), in place, keyed by the
    // key area: encryption runs Triple DES over the 132 8-byte blocks, then
    // 3-Way over the 88 12-byte blocks, each block on its own and in order
    // from offset 0; decryption undoes the two stages in reverse order.
    void EncryptFrame(unsigned char* frame) const;
    void DecryptFrame(unsigned char* frame) const;

    unsigned char keyArea[kKeyAreaSize];
};

}  // namespace poscomm

#endif
