#include "poscomm/cipher/library_keys.h"

#include <cstring>
#include <vector>

#include "poscomm/util/setting_sources.h"
#include "poscomm/util/util.h"

namespace poscomm {

namespace {

constexpr size_t kMaxVariableLength = 1024;

// Stores text[0..length) into a slot of capacity+1 bytes when it has the
// right form, else leaves the slot empty.
void Store(char* slot, size_t capacity, const char* text, size_t length,
           bool (*isValid)(const char*)) {
    // Wiping comes first, so a later key file line of the wrong length empties a slot that an
    // earlier line had filled.
    SecureWipe(slot, capacity + 1);
    if (length != capacity) return;
    std::memcpy(slot, text, length);
    slot[length] = '\0';
    // The check needs a terminated text, so it runs on the slot and not on the source. A zero byte
    // inside the value makes it too short and is refused here as well.
    if (!isValid(slot)) SecureWipe(slot, capacity + 1);
}

// The three values as a table: name in the key file, environment variable,
// where it lives in KeySettings and how it is checked.
struct ValueRule {
    const char* fileName;
    const char* variable;
    char* (*slot)(KeySettings&);
    size_t length;
    bool (*isValid)(const char*);
};

// The row order is also the index into the decided arrays. Each length is the slot's size less its
// terminator, and Store and TakeUndecidedKeys touch length + 1 bytes on that basis.
const ValueRule kValueRules[] = {
    {"cipher_phrase_24", kPhrase24Variable, [](KeySettings& s) { return s.cipherPhrase24; }, 24,
     IsCipherPhrase24},
    {"cipher_phrase_12", kPhrase12Variable, [](KeySettings& s) { return s.cipherPhrase12; }, 12,
     IsCipherPhrase12},
    {"envelope_default_key", kEnvelopeKeyVariable,
     [](KeySettings& s) { return s.envelopeDefaultKey; }, 23, IsEnvelopeKeyText},
};
static_assert(sizeof kValueRules / sizeof kValueRules[0] == kKeyValueCount, "one rule a value");

bool HasExactLength(const char* text, size_t length) {
    return text != nullptr && std::strlen(text) == length;
}

void StoreFileLine(void* context, const char* name, size_t nameLength, const char* value,
                   size_t valueLength) {
    auto& settings = *static_cast<KeySettings*>(context);
    for (const ValueRule& rule : kValueRules) {
        if (IsSettingName(name, nameLength, rule.fileName))
            Store(rule.slot(settings), rule.length, value, valueLength, rule.isValid);
    }
}

}  // namespace

bool IsCipherPhrase24(const char* text) {
    return HasExactLength(text, 24);
}
bool IsCipherPhrase12(const char* text) {
    return HasExactLength(text, 12);
}

bool IsEnvelopeKeyText(const char* text) {
    if (!HasExactLength(text, 23)) return false;
    for (int i = 0; i < 23; ++i) {
        // Commas stand at 2, 5 and so on to 20, which leaves eight digit pairs: 8 * 2 + 7 = 23.
        bool comma = i % 3 == 2;
        if (comma ? text[i] != ',' : (text[i] < '0' || text[i] > '9')) return false;
    }
    return true;
}

// With its own copy operations and destructor the type has no move, so an object that was copied
// from still holds its values until its destructor wipes them.
KeySettings::KeySettings(const KeySettings& other) {
    *this = other;
}

KeySettings& KeySettings::operator=(const KeySettings& other) {
    std::memcpy(cipherPhrase24, other.cipherPhrase24, sizeof cipherPhrase24);
    std::memcpy(cipherPhrase12, other.cipherPhrase12, sizeof cipherPhrase12);
    std::memcpy(envelopeDefaultKey, other.envelopeDefaultKey, sizeof envelopeDefaultKey);
    return *this;
}

KeySettings::~KeySettings() {
    SecureWipe(cipherPhrase24, sizeof cipherPhrase24);
    SecureWipe(cipherPhrase12, sizeof cipherPhrase12);
    SecureWipe(envelopeDefaultKey, sizeof envelopeDefaultKey);
}

LibraryKeys KeySettings::View() const {
    auto orNull = [](const char* text) { return text[0] != '\0' ? text : nullptr; };
    return {orNull(cipherPhrase24), orNull(cipherPhrase12), orNull(envelopeDefaultKey)};
}

KeySettings ParseKeyFileText(const char* text, size_t length) {
    KeySettings settings;
    ForEachSettingLine(text, length, StoreFileLine, &settings);
    return settings;
}

KeySettings ReadKeyFile(const std::string& path) {
    std::vector<char> contents;
    KeySettings settings;
    if (ReadSettingsFile(path, kMaxKeyFileSize, contents))
        settings = ParseKeyFileText(contents.data(), contents.size());
    // Stands outside the if, so the buffer is wiped after a failed read too.
    SecureWipe(contents.data(), contents.size());
    return settings;
}

KeySettings KeySettingsFromEnvironment(bool (&decided)[kKeyValueCount]) {
    KeySettings settings;
    std::vector<char> value(kMaxVariableLength);
    for (size_t i = 0; i < kKeyValueCount; ++i) {
        const ValueRule& rule = kValueRules[i];
        // A variable counts as decided even when Store then rejects its value: a 24-character
        // phrase given with 20 leaves the slot empty, and the key file is not asked for it.
        decided[i] = ReadEnvironmentVariable(rule.variable, value);
        if (decided[i]) {
            Store(rule.slot(settings), rule.length, value.data(), std::strlen(value.data()),
                  rule.isValid);
        }
    }
    SecureWipe(value.data(), value.size());
    return settings;
}

void TakeUndecidedKeys(KeySettings& settings, const bool (&decided)[kKeyValueCount],
                       KeySettings fromFile) {
    for (size_t i = 0; i < kKeyValueCount; ++i) {
        if (decided[i]) continue;
        const ValueRule& rule = kValueRules[i];
        std::memcpy(rule.slot(settings), rule.slot(fromFile), rule.length + 1);
    }
}

std::string KeyFilePath(const std::string& defaultKeyFile) {
    std::vector<char> pathBuffer(kMaxVariableLength);
    if (ReadEnvironmentVariable(kKeyFileVariable, pathBuffer)) return pathBuffer.data();
    return defaultKeyFile;
}

KeySettings LoadKeySettings(const std::string& defaultKeyFile) {
    bool decided[kKeyValueCount] = {};
    KeySettings settings = KeySettingsFromEnvironment(decided);
    bool allDecided = true;
    for (bool d : decided) allDecided = allDecided && d;
    // With all three decided, the key file is neither located nor opened.
    if (allDecided) return settings;
    const std::string path = KeyFilePath(defaultKeyFile);
    if (!path.empty()) TakeUndecidedKeys(settings, decided, ReadKeyFile(path));
    return settings;
}

}  // namespace poscomm
