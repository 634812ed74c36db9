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

// Transforms the frame in place through a fresh context whose keys
// `formKeys` has laid out.
template <typename FormKeys>
void RunFrame(const LibraryKeys& keys, CipherDirection direction, unsigned char* frame,
              FormKeys formKeys) {
    CCipherContext context(keys.cipherPhrase24, keys.cipherPhrase12);
    formKeys(context.keyArea);
    if (direction == CipherDirection::kEncrypt) {
        context.EncryptFrame(frame);
    } else {
        context.DecryptFrame(frame);
    }
}

// The input becomes the output's frame (the output may be the input).
void TakeInput(const unsigned char* input, unsigned char* output) {
    if (output != input) std::memmove(output, input, kCipherFrameSize);
}

}  // namespace

bool RunMessageCipher(const LibraryKeys& keys, CipherDirection direction, const KeyText& key,
                      unsigned char* frame) {
    const bool address = key.meaning == KeyMeaning::Address;
    if (!HasBasePhrases(keys) || frame == nullptr ||
        (!address && key.meaning != KeyMeaning::BasePhrases))
        return false;
    RunFrame(keys, direction, frame, [&](unsigned char* keyArea) {
        if (!address) return;
        PersonaliseKey24(keyArea, key.text);
        PersonaliseKey12(keyArea, key.text);
    });
    return true;
}

int RunMessageCipher(const LibraryKeys& keys, CipherDirection direction, const char* keyText,
                     const unsigned char* input, unsigned char* output) {
    const KeyText key = ReadKeyText(keyText);
    const bool messageKey =
        key.meaning == KeyMeaning::BasePhrases || key.meaning == KeyMeaning::Address;
    if (!HasBasePhrases(keys) || !messageKey || input == nullptr || output == nullptr)
        return kCipherKeyRefused;
    TakeInput(input, output);
    RunMessageCipher(keys, direction, key, output);
    return direction == CipherDirection::kEncrypt ? kCipherFrameSize : 0;
}

int RunEnvelopeCipher(const LibraryKeys& keys, CipherDirection direction, const char* keyText,
                      const unsigned char* input, unsigned char* output) {
    if (!HasBasePhrases(keys) || keyText == nullptr || keyText[0] == '\0' || input == nullptr ||
        output == nullptr)
        return kCipherKeyRefused;
    TakeInput(input, output);
    RunFrame(keys, direction, output,
             [&](unsigned char* keyArea) { OverlayEnvelopeKey(keyArea, keyText); });
    return 0;
}

bool EncipherMessageFrame(const KeyText& key, unsigned char* frame) {
    return RunMessageCipher(GetLibraryKeys(), CipherDirection::kEncrypt, key, frame);
}

bool DecipherMessageFrame(const KeyText& key, unsigned char* frame) {
    return RunMessageCipher(GetLibraryKeys(), CipherDirection::kDecrypt, key, frame);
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
    if (result == 0 && length != nullptr) *length = kCipherFrameSize;
    return result;
}

int DecryptEnvelope(const char* keyText, const unsigned char* input, unsigned char* output) {
    return RunEnvelopeCipher(GetLibraryKeys(), CipherDirection::kDecrypt, keyText, input, output);
}

}  // namespace poscomm
