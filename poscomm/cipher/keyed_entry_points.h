#ifndef POSCOMM_CIPHER_KEYED_ENTRY_POINTS_H
#define POSCOMM_CIPHER_KEYED_ENTRY_POINTS_H

// The entry points of cipher.h with the library's keys passed in: the entry
// points call these with GetLibraryKeys(), tests call them with keys that are
// missing. Each fails as its entry point does.

#include "poscomm/cipher/cipher.h"
#include "poscomm/cipher/cipher_direction.h"

namespace poscomm {

// Key text "1111" or an address text, from input to output.
[[nodiscard]] Failure RunMessageCipher(const LibraryKeys& keys, CipherDirection direction,
                                       const char* keyText, const unsigned char* input,
                                       unsigned char* output);
// The frame in place, the key's meaning already read.
[[nodiscard]] Failure RunMessageCipher(const LibraryKeys& keys, CipherDirection direction,
                                       const KeyText& key, unsigned char* frame);

// A free, non-empty key text laid over the base phrases.
[[nodiscard]] Failure RunEnvelopeCipher(const LibraryKeys& keys, CipherDirection direction,
                                        const char* keyText, const unsigned char* input,
                                        unsigned char* output);

}  // namespace poscomm

#endif
