#ifndef POSCOMM_CIPHER_KEYED_ENTRY_POINTS_H
#define POSCOMM_CIPHER_KEYED_ENTRY_POINTS_H

// The four entry points of cipher.h with the library's keys passed in: the
// entry points call these with GetLibraryKeys(), tests call them with keys
// that are missing.

#include "poscomm/api/poscomm.h"
#include "poscomm/cipher/cipher.h"
#include "poscomm/cipher/cipher_direction.h"

namespace poscomm {

constexpr int kCipherKeyRefused = QEL_RESULT_NOT_ENCIPHERED;

// Key text "1111" or an address text. Encryption answers 1056, decryption 0.
int RunMessageCipher(const LibraryKeys& keys, CipherDirection direction, const char* keyText,
                     const unsigned char* input, unsigned char* output);
// The frame in place, the key's meaning already read. False when it is not a
// message key or a base phrase is missing (frame untouched).
bool RunMessageCipher(const LibraryKeys& keys, CipherDirection direction, const KeyText& key,
                      unsigned char* frame);

// A free, non-empty key text laid over the base phrases. Answers 0.
int RunEnvelopeCipher(const LibraryKeys& keys, CipherDirection direction, const char* keyText,
                      const unsigned char* input, unsigned char* output);

}  // namespace poscomm

#endif
