#ifndef POSCOMM_CIPHER_KEY_TEXT_H
#define POSCOMM_CIPHER_KEY_TEXT_H

// What a caller's key text means, read once per call and carried to the
// cipher, which keys the frame by that meaning without reading the text again.

namespace poscomm {

enum class KeyMeaning {
    Refused,       // null, empty, or of no form the cipher takes
    BasePhrases,   // "1111": the library's base phrases as they are
    Address,       // a dotted address that personalises the base phrases
    EnvelopeKeys,  // a text with a comma: the secure envelope's key list
};

struct KeyText {
    const char* text;
    KeyMeaning meaning;
};

KeyText ReadKeyText(const char* text);

}  // namespace poscomm

#endif
