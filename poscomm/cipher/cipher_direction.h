#ifndef POSCOMM_CIPHER_CIPHER_DIRECTION_H
#define POSCOMM_CIPHER_CIPHER_DIRECTION_H

namespace poscomm {

// Which way a cipher runs: every key schedule is built for one of them.
enum class CipherDirection { kEncrypt, kDecrypt };

}  // namespace poscomm

#endif
