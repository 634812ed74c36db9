#ifndef POSCOMM_CIPHER_CIPHER_H
#define POSCOMM_CIPHER_CIPHER_H

// The message cipher: Triple DES, then 3-Way, over one 1056-byte frame, keyed
// from a key text and the library's two base phrases.

#include "poscomm/cipher/key_text.h"
#include "poscomm/util/failure.h"
#include "poscomm/util/wire_sizes.h"

namespace poscomm {

// The message cipher over the caller's 1056-byte frame, in place, keyed by
// what the key text means (ReadKeyText): the base phrases, or an address that
// personalises them. Fails with QEL_RESULT_NOT_ENCIPHERED, the frame
// untouched, for a key of another meaning or when a base phrase is not
// configured.
[[nodiscard]] Failure EncipherMessageFrame(const KeyText& key, unsigned char* frame);
[[nodiscard]] Failure DecipherMessageFrame(const KeyText& key, unsigned char* frame);
// What the two above would answer for this key, without a frame: nothing
// when they take it, else their failure. A caller that must know before it
// commits to the transform (the exchange, before it connects) asks here.
[[nodiscard]] Failure CheckMessageKey(const KeyText& key);

// The same keyed by a key text, read here, from input to output (the output
// may be the input; it is untouched when the call fails).
[[nodiscard]] Failure EncryptMessage(const char* keyText, const unsigned char* input,
                                     unsigned char* output);
[[nodiscard]] Failure DecryptMessage(const char* keyText, const unsigned char* input,
                                     unsigned char* output);

// The secure envelope's cipher: a free key text laid over the keys, from
// input to output (the output may be the input), all 1056 bytes. Fails with
// QEL_RESULT_NOT_ENCIPHERED, the output untouched, when the key text is null
// or empty or a base phrase is not configured.
[[nodiscard]] Failure EncryptEnvelope(const char* keyText, const unsigned char* input,
                                      unsigned char* output);
[[nodiscard]] Failure DecryptEnvelope(const char* keyText, const unsigned char* input,
                                      unsigned char* output);

// The library's three shared values, read once per process (environment
// POSCOMM_CIPHER_PHRASE_24, POSCOMM_CIPHER_PHRASE_12, POSCOMM_ENVELOPE_DEFAULT_KEY;
// for any not set there, the key file named by POSCOMM_KEYFILE or poscomm.keys
// beside the library). A value that is missing or of the wrong form is null.
struct LibraryKeys {
    const char* cipherPhrase24;      // 24 characters
    const char* cipherPhrase12;      // 12 characters
    const char* envelopeDefaultKey;  // 23 characters, NN,NN,NN,NN,NN,NN,NN,NN
};
const LibraryKeys& GetLibraryKeys();

}  // namespace poscomm

#endif
