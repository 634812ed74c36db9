/*
 * Checks the key text and the base phrases, then runs one frame through a short-lived cipher
 * context. The public functions at the end supply the process-wide library keys and a direction;
 * the Run functions above them take both as parameters. Message keys either leave the base phrases
 * as they are or personalise them with an address, while envelope keys are overlaid as free text
 * without passing through ReadKeyText. Refusals come before the output is written.
 */
#include <cstring>

#include "poscomm/cipher/cipher.h"
#include "poscomm/cipher/cipher_context.h"
#include "poscomm/cipher/key_formation.h"
#include "poscomm/cipher/keyed_entry_points.h"

namespace poscomm {

namespace {

// Must hold before RunFrame is called, since the context's constructor copies from both phrases
// without a null test.
bool HasBasePhrases(const LibraryKeys& keys) {
    return keys.cipherPhrase24 != nullptr && keys.cipherPhrase12 != nullptr;
}

bool TakesMessageKey(const LibraryKeys& keys, const KeyText& key) {
    return HasBasePhrases(keys) &&
           (key.meaning == KeyMeaning::BasePhrases || key.meaning == KeyMeaning::Address);
}

// What every entry point answers when it refuses the key text or finds a
// base phrase missing.
Failure NotEnciphered() {
    return {QEL_RESULT_NOT_ENCIPHERED, {}};
}

// Transforms the frame in place through a fresh context whose keys
// `formKeys` has laid out.
template <typename FormKeys>
void RunFrame(const LibraryKeys& keys, CipherDirection direction, unsigned char* frame,
              FormKeys formKeys) {
    // The order matters: the constructor lays down the base phrases, and formKeys then changes
    // them in place before either cipher reads the key area. The keys are wiped when the context
    // goes out of scope.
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
    // memmove rather than memcpy, so buffers that partly overlap are copied correctly too.
    if (output != input) std::memmove(output, input, kCipherFrameSize);
}

}  // namespace

Failure RunMessageCipher(const LibraryKeys& keys, CipherDirection direction, const KeyText& key,
                         unsigned char* frame) {
    if (!TakesMessageKey(keys, key) || frame == nullptr) return NotEnciphered();
    RunFrame(keys, direction, frame, [&](unsigned char* keyArea) {
        // For KeyMeaning::BasePhrases the key area stays as the constructor filled it; an address
        // alters both keys, each from the same text.
        if (key.meaning != KeyMeaning::Address) return;
        PersonaliseKey24(keyArea, key.text);
        PersonaliseKey12(keyArea, key.text);
    });
    return {};
}

Failure RunMessageCipher(const LibraryKeys& keys, CipherDirection direction, const char* keyText,
                         const unsigned char* input, unsigned char* output) {
    const KeyText key = ReadKeyText(keyText);
    // The same key test runs again in the overload called below, but it has to pass here first:
    // once TakeInput has copied, a refusal would leave the output changed.
    if (!TakesMessageKey(keys, key) || input == nullptr || output == nullptr)
        return NotEnciphered();
    TakeInput(input, output);
    return RunMessageCipher(keys, direction, key, output);
}

Failure RunEnvelopeCipher(const LibraryKeys& keys, CipherDirection direction, const char* keyText,
                          const unsigned char* input, unsigned char* output) {
    // The null test precedes the read of keyText[0], so a null key text is refused without being
    // dereferenced.
    if (!HasBasePhrases(keys) || keyText == nullptr || keyText[0] == '\0' || input == nullptr ||
        output == nullptr)
        return NotEnciphered();
    TakeInput(input, output);
    RunFrame(keys, direction, output,
             [&](unsigned char* keyArea) { OverlayEnvelopeKey(keyArea, keyText); });
    return {};
}

Failure CheckMessageKey(const KeyText& key) {
    // Shares its test with RunMessageCipher, so the two agree on a key; a null frame is the one
    // further ground for refusal there.
    return TakesMessageKey(GetLibraryKeys(), key) ? Failure{} : NotEnciphered();
}

Failure EncipherMessageFrame(const KeyText& key, unsigned char* frame) {
    return RunMessageCipher(GetLibraryKeys(), CipherDirection::kEncrypt, key, frame);
}

Failure DecipherMessageFrame(const KeyText& key, unsigned char* frame) {
    return RunMessageCipher(GetLibraryKeys(), CipherDirection::kDecrypt, key, frame);
}

Failure EncryptMessage(const char* keyText, const unsigned char* input, unsigned char* output) {
    return RunMessageCipher(GetLibraryKeys(), CipherDirection::kEncrypt, keyText, input, output);
}

Failure DecryptMessage(const char* keyText, const unsigned char* input, unsigned char* output) {
    return RunMessageCipher(GetLibraryKeys(), CipherDirection::kDecrypt, keyText, input, output);
}

Failure EncryptEnvelope(const char* keyText, const unsigned char* input, unsigned char* output) {
    return RunEnvelopeCipher(GetLibraryKeys(), CipherDirection::kEncrypt, keyText, input, output);
}

Failure DecryptEnvelope(const char* keyText, const unsigned char* input, unsigned char* output) {
    return RunEnvelopeCipher(GetLibraryKeys(), CipherDirection::kDecrypt, keyText, input, output);
}

}  // namespace poscomm
