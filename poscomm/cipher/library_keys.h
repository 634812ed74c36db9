#ifndef POSCOMM_CIPHER_LIBRARY_KEYS_H
#define POSCOMM_CIPHER_LIBRARY_KEYS_H

// Where the library's three shared values come from. Per value, an
// environment variable that is set and not empty decides it; otherwise the
// key file decides it: the file named by POSCOMM_KEYFILE, else poscomm.keys
// beside the library. Key file lines are "name = value" with the names
// cipher_phrase_24, cipher_phrase_12 and envelope_default_key; blank lines and
// lines starting with # are skipped, blanks around names and values are
// dropped, a later line replaces an earlier one. A value of the wrong form is
// missing, wherever it came from. No value is ever logged or printed, and
// every buffer that held one is wiped.

#include <cstddef>
#include <string>

#include "poscomm/cipher/cipher.h"

namespace poscomm {

constexpr const char* kPhrase24Variable = "POSCOMM_CIPHER_PHRASE_24";
constexpr const char* kPhrase12Variable = "POSCOMM_CIPHER_PHRASE_12";
constexpr const char* kEnvelopeKeyVariable = "POSCOMM_ENVELOPE_DEFAULT_KEY";
constexpr const char* kKeyFileVariable = "POSCOMM_KEYFILE";
constexpr const char* kKeyFileName = "poscomm.keys";
constexpr size_t kMaxKeyFileSize = 64 * 1024;  // a larger file is not a key file
constexpr size_t kKeyValueCount = 3;

// Exactly 24 characters / exactly 12 characters / eight two-digit numbers
// separated by commas (23 characters).
bool IsCipherPhrase24(const char* text);
bool IsCipherPhrase12(const char* text);
bool IsEnvelopeKeyText(const char* text);

// The values one source gives; an empty text is a missing value.
struct KeySettings {
    char cipherPhrase24[25] = {};
    char cipherPhrase12[13] = {};
    char envelopeDefaultKey[24] = {};

    KeySettings() = default;
    KeySettings(const KeySettings& other);
    KeySettings& operator=(const KeySettings& other);
    ~KeySettings();  // wipes the values

    // The values as LibraryKeys, null for the missing ones; valid while this lives.
    LibraryKeys View() const;
};

// Key file contents; anything unreadable is skipped.
KeySettings ParseKeyFileText(const char* text, size_t length);
// A file that cannot be read, or is larger than any key file, gives nothing.
KeySettings ReadKeyFile(const std::string& path);

// The values set in the environment; decided tells which of the three
// (phrase 24, phrase 12, envelope key) it decided: set and not empty.
KeySettings KeySettingsFromEnvironment(bool (&decided)[kKeyValueCount]);
// The values the environment left undecided, taken from the key file's.
void TakeUndecidedKeys(KeySettings& settings, const bool (&decided)[kKeyValueCount],
                       KeySettings fromFile);
// The key file: POSCOMM_KEYFILE when set, else defaultKeyFile (empty: none).
std::string KeyFilePath(const std::string& defaultKeyFile);

// The environment, then the key file (POSCOMM_KEYFILE, else defaultKeyFile
// when it is not empty), as described above. Reads afresh on every call; the
// library's configuration (api/library_settings.h) reads the keys this way,
// with its other settings, once per process.
KeySettings LoadKeySettings(const std::string& defaultKeyFile);

}  // namespace poscomm

#endif
