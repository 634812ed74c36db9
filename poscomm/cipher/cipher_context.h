#ifndef POSCOMM_CIPHER_CIPHER_CONTEXT_H
#define POSCOMM_CIPHER_CIPHER_CONTEXT_H

// The state of one entry-point call: the two keys, side by side in the key
// area, and the frame being transformed. It lives on the caller's stack for
// that call; the destructor overwrites keys and frame.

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

    // The frame transform over workFrame, keyed by the key area:
    // encryption runs Triple DES over the 132 8-byte blocks, then 3-Way over
    // the 88 12-byte blocks, each block on its own and in order from offset 0;
    // decryption undoes the two stages in reverse order.
    void EncryptFrame();
    void DecryptFrame();

    unsigned char keyArea[kKeyAreaSize];
    unsigned char workFrame[kCipherFrameSize];
};

}  // namespace poscomm

#endif
