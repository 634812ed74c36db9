/*
 * Holds the two cipher keys in one key area and runs Triple DES and 3-Way over a caller's frame
 * with them. The constructor fills the area from the base phrases, code outside may then alter it,
 * and both transforms read whatever it holds when they are called.
 */
#include "poscomm/cipher/cipher_context.h"

#include <cstring>

#include "poscomm/cipher/three_way.h"
#include "poscomm/cipher/triple_des.h"
#include "poscomm/util/util.h"

namespace poscomm {

// The block counts below are integer quotients, 1056 / 8 = 132 and 1056 / 12 = 88; a remainder
// would leave the frame's tail untransformed.
static_assert(kCipherFrameSize % kDesBlockSize == 0 && kCipherFrameSize % kThreeWayBlockSize == 0,
              "the frame is a whole number of blocks of both ciphers");

CCipherContext::CCipherContext(const char* phrase24, const char* phrase12) {
    // The copies below bring no terminator, so this supplies the zero bytes at offsets 24 and 37.
    std::memset(keyArea, 0, sizeof keyArea);
    std::memcpy(keyArea + kTripleDesKeyOffset, phrase24, kBasePhrase24Length);
    std::memcpy(keyArea + kThreeWayKeyOffset, phrase12, kBasePhrase12Length);
}

CCipherContext::~CCipherContext() {
    SecureWipe(keyArea, sizeof keyArea);
}

// The blocks are independent (electronic codebook), so each stage takes the
// whole frame at once and runs many blocks side by side.
void CCipherContext::EncryptFrame(unsigned char* frame) const {
    const unsigned char* tripleDesKey = keyArea + kTripleDesKeyOffset;
    const unsigned char* threeWayKey = keyArea + kThreeWayKeyOffset;
    TransformTripleDesBlocks(tripleDesKey, CipherDirection::kEncrypt, frame,
                             kCipherFrameSize / kDesBlockSize);
    TransformThreeWayBlocks(threeWayKey, CipherDirection::kEncrypt, frame,
                            kCipherFrameSize / kThreeWayBlockSize);
}

void CCipherContext::DecryptFrame(unsigned char* frame) const {
    const unsigned char* tripleDesKey = keyArea + kTripleDesKeyOffset;
    const unsigned char* threeWayKey = keyArea + kThreeWayKeyOffset;
    // 3-Way ran last in encryption, so it must come off first.
    TransformThreeWayBlocks(threeWayKey, CipherDirection::kDecrypt, frame,
                            kCipherFrameSize / kThreeWayBlockSize);
    TransformTripleDesBlocks(tripleDesKey, CipherDirection::kDecrypt, frame,
                             kCipherFrameSize / kDesBlockSize);
}

}  // namespace poscomm
