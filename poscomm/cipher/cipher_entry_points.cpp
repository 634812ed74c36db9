/*
 * Checks the arguments of a cipher call, forms its keys and passes one frame through a short-lived
 * context. The public functions fetch the library keys and choose a direction; the message and
 * envelope runners differ in which key texts they accept and how they lay them over the base
 * phrases. Both then share one frame routine, reached only after every check has passed, so a
 * refused call leaves the output untouched.
 */
#include <cstring>

#include "poscomm/cipher/cipher.h"
#include "poscomm/cipher/cipher_context.h"
#include "poscomm/cipher/key_formation.h"
#include "poscomm/cipher/keyed_entry_points.h"

namespace poscomm {

namespace {

bool HasBasePhrases(const LibraryKeys& keys) {
    return keys.cipherPhrase24 != nullptr && keys.cipherPhrase12 != nullptr;
}

// Transforms the input through a fresh context whose keys `formKeys` has
// laid out, then copies the whole frame to the output in one go (the output
// may be the input).
template <typename FormKeys>
void RunFrame(const LibraryKeys& keys, CipherDirection direction, const unsigned char* input,
              unsigned char* output, FormKeys formKeys) {
    CCipherContext context(keys.cipherPhrase24, keys.cipherPhrase12);
    // Runs after the constructor has placed the base phrases, since the key text is worked into
    // them, and before the transform reads them.
    formKeys(context.keyArea);
    std::memcpy(context.workFrame, input, kCipherFrameSize);
    if (direction == CipherDirection::kEncrypt) {
        context.EncryptFrame();
    } else {
        context.DecryptFrame();
    }
    std::memcpy(output, context.workFrame, kCipherFrameSize);
}

}  // namespace

int RunMessageCipher(const LibraryKeys& keys, CipherDirection direction, const char* keyText,
                     const unsigned char* input, unsigned char* output) {
    // A null buffer gives the same code as a refused key text.
    if (!HasBasePhrases(keys) || keyText == nullptr || input == nullptr || output == nullptr)
        return kCipherKeyRefused;
    // "1111" leaves the base phrases as they are; it has no dots, so it must be recognised before
    // the address check.
    const bool basePhrasesOnly = std::strcmp(keyText, "1111") == 0;
    if (!basePhrasesOnly && !IsAddressText(keyText)) return kCipherKeyRefused;
    RunFrame(keys, direction, input, output, [&](unsigned char* keyArea) {
        if (basePhrasesOnly) return;
        PersonaliseKey24(keyArea, keyText);
        PersonaliseKey12(keyArea, keyText);
    });
    return direction == CipherDirection::kEncrypt ? kCipherFrameSize : 0;
}

// Returns 0 in both directions, unlike the message runner, which returns the frame size after
// encrypting.
int RunEnvelopeCipher(const LibraryKeys& keys, CipherDirection direction, const char* keyText,
                      const unsigned char* input, unsigned char* output) {
    if (!HasBasePhrases(keys) || keyText == nullptr || keyText[0] == '\0' || input == nullptr ||
        output == nullptr)
        return kCipherKeyRefused;
    RunFrame(keys, direction, input, output,
             [&](unsigned char* keyArea) { OverlayEnvelopeKey(keyArea, keyText); });
    return 0;
}

int EncryptMessage(const char* keyText, const unsigned char* input, unsigned char* output) {
    return RunMessageCipher(GetLibraryKeys(), CipherDirection::kEncrypt, keyText, input, output);
}

int DecryptMessage(const char* keyText, const unsigned char* input, unsigned char* output) {
    return RunMessageCipher(GetLibraryKeys(), CipherDirection::kDecrypt, keyText, input, output);
}

int EncryptEnvelope(const char* keyText, const unsigned char* input, unsigned char* output,
                    int* length) {
    int result =
        RunEnvelopeCipher(GetLibraryKeys(), CipherDirection::kEncrypt, keyText, input, output);
    // On a refusal *length keeps its old value; a null length is allowed.
    if (result == 0 && length != nullptr) *length = kCipherFrameSize;
    return result;
}

int DecryptEnvelope(const char* keyText, const unsigned char* input, unsigned char* output) {
    return RunEnvelopeCipher(GetLibraryKeys(), CipherDirection::kDecrypt, keyText, input, output);
}

}  // namespace poscomm
