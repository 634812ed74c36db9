/*
 * Holds the keys and the frame of one cipher call and transforms that frame in place. The
 * constructor lays down the base phrases, the caller may then alter the key area and fills the
 * frame. Both transforms read the key area when called, so key changes must come first.
 */
#include "poscomm/cipher/cipher_context.h"

#include <cstring>

#include "poscomm/cipher/three_way.h"
#include "poscomm/cipher/triple_des.h"
#include "poscomm/util/util.h"

namespace poscomm {

static_assert(kCipherFrameSize % kDesBlockSize == 0 && kCipherFrameSize % kThreeWayBlockSize == 0,
              "the frame is a whole number of blocks of both ciphers");

// Clearing first leaves a zero byte behind each phrase: 24 follows bytes 0 to 23, and 37 follows
// bytes 25 to 36. Neither phrase may be null.
CCipherContext::CCipherContext(const char* phrase24, const char* phrase12) {
    std::memset(keyArea, 0, sizeof keyArea);
    std::memset(workFrame, 0, sizeof workFrame);
    std::memcpy(keyArea + kTripleDesKeyOffset, phrase24, kBasePhrase24Length);
    std::memcpy(keyArea + kThreeWayKeyOffset, phrase12, kBasePhrase12Length);
}

CCipherContext::~CCipherContext() {
    SecureWipe(keyArea, sizeof keyArea);
    SecureWipe(workFrame, sizeof workFrame);
}

// The blocks are independent (electronic codebook), so each stage takes the
// whole frame at once and runs many blocks side by side.
void CCipherContext::EncryptFrame() {
    const unsigned char* tripleDesKey = keyArea + kTripleDesKeyOffset;
    const unsigned char* threeWayKey = keyArea + kThreeWayKeyOffset;
    TransformTripleDesBlocks(tripleDesKey, CipherDirection::kEncrypt, workFrame,
                             kCipherFrameSize / kDesBlockSize);
    TransformThreeWayBlocks(threeWayKey, CipherDirection::kEncrypt, workFrame,
                            kCipherFrameSize / kThreeWayBlockSize);
}

// 3-Way is undone first because encryption applied it last; the 8-byte and 12-byte blocks straddle
// each other, so the stages cannot trade places.
void CCipherContext::DecryptFrame() {
    const unsigned char* tripleDesKey = keyArea + kTripleDesKeyOffset;
    const unsigned char* threeWayKey = keyArea + kThreeWayKeyOffset;
    TransformThreeWayBlocks(threeWayKey, CipherDirection::kDecrypt, workFrame,
                            kCipherFrameSize / kThreeWayBlockSize);
    TransformTripleDesBlocks(tripleDesKey, CipherDirection::kDecrypt, workFrame,
                             kCipherFrameSize / kDesBlockSize);
}

}  // namespace poscomm
