#include "poscomm/cipher/library_keys.h"

#include <cstdio>
#include <cstring>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#endif

#include "poscomm/util/library_location.h"
#include "poscomm/util/util.h"

namespace poscomm {

namespace {

constexpr size_t kMaxKeyFileSize = 64 * 1024;
constexpr size_t kMaxVariableLength = 1024;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Stores text[0..length) into a slot of capacity+1 bytes when it has the
// right form, else leaves the slot empty.
void Store(char* slot, size_t capacity, const char* text, size_t length,
           bool (*isValid)(const char*)) {
    SecureWipe(slot, capacity + 1);
    if (length != capacity) return;
    std::memcpy(slot, text, length);
    slot[length] = '\0';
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

const ValueRule kValueRules[] = {
    {"cipher_phrase_24", kPhrase24Variable, [](KeySettings& s) { return s.cipherPhrase24; }, 24,
     IsCipherPhrase24},
    {"cipher_phrase_12", kPhrase12Variable, [](KeySettings& s) { return s.cipherPhrase12; }, 12,
     IsCipherPhrase12},
    {"envelope_default_key", kEnvelopeKeyVariable,
     [](KeySettings& s) { return s.envelopeDefaultKey; }, 23, IsEnvelopeKeyText},
};

bool HasExactLength(const char* text, size_t length) {
    return text != nullptr && std::strlen(text) == length;
}

// Reads one environment variable into buffer; false when it is not set or
// empty. Windows: the process environment itself, since the C runtime's copy
// need not see what the application set after we were loaded.
bool ReadVariable(const char* name, std::vector<char>& buffer) {
#ifdef _WIN32
    DWORD n = GetEnvironmentVariableA(name, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return false;
    if (n >= buffer.size()) {  // longer than any value: keep only that it was set
        buffer[0] = '\0';
        return true;
    }
    return true;
#else
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] == '\0') return false;
    size_t length = std::strlen(value);
    if (length >= buffer.size()) {
        buffer[0] = '\0';
        return true;
    }
    std::memcpy(buffer.data(), value, length + 1);
    return true;
#endif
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
        bool comma = i % 3 == 2;
        if (comma ? text[i] != ',' : (text[i] < '0' || text[i] > '9')) return false;
    }
    return true;
}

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
    size_t lineStart = 0;
    while (lineStart < length) {
        size_t lineEnd = lineStart;
        while (lineEnd < length && text[lineEnd] != '\n') ++lineEnd;
        size_t begin = lineStart, end = lineEnd;
        lineStart = lineEnd + 1;

        while (begin < end && IsBlank(text[begin])) ++begin;
        while (end > begin && IsBlank(text[end - 1])) --end;
        if (begin == end || text[begin] == '#') continue;
        const char* equals = static_cast<const char*>(std::memchr(text + begin, '=', end - begin));
        if (equals == nullptr) continue;

        size_t nameEnd = equals - text;
        while (nameEnd > begin && IsBlank(text[nameEnd - 1])) --nameEnd;
        size_t valueBegin = (equals - text) + 1;
        while (valueBegin < end && IsBlank(text[valueBegin])) ++valueBegin;

        for (const ValueRule& rule : kValueRules) {
            size_t nameLength = std::strlen(rule.fileName);
            if (nameEnd - begin != nameLength ||
                std::memcmp(text + begin, rule.fileName, nameLength) != 0)
                continue;
            Store(rule.slot(settings), rule.length, text + valueBegin, end - valueBegin,
                  rule.isValid);
        }
    }
    return settings;
}

KeySettings ReadKeyFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return {};
    std::vector<char> contents(kMaxKeyFileSize + 1);
    size_t length = std::fread(contents.data(), 1, contents.size(), file);
    std::fclose(file);
    KeySettings settings;
    if (length <= kMaxKeyFileSize) settings = ParseKeyFileText(contents.data(), length);
    SecureWipe(contents.data(), contents.size());
    return settings;
}

KeySettings LoadKeySettings(const std::string& defaultKeyFile) {
    KeySettings settings;
    bool decided[3] = {};
    bool allDecided = true;
    std::vector<char> value(kMaxVariableLength);
    for (int i = 0; i < 3; ++i) {
        const ValueRule& rule = kValueRules[i];
        decided[i] = ReadVariable(rule.variable, value);
        if (decided[i]) {
            Store(rule.slot(settings), rule.length, value.data(), std::strlen(value.data()),
                  rule.isValid);
        }
        allDecided = allDecided && decided[i];
    }
    SecureWipe(value.data(), value.size());
    if (allDecided) return settings;

    std::vector<char> pathBuffer(kMaxVariableLength);
    std::string path = defaultKeyFile;
    if (ReadVariable(kKeyFileVariable, pathBuffer)) path = pathBuffer.data();
    if (path.empty()) return settings;

    KeySettings fromFile = ReadKeyFile(path);
    for (int i = 0; i < 3; ++i) {
        if (decided[i]) continue;
        const ValueRule& rule = kValueRules[i];
        std::memcpy(rule.slot(settings), rule.slot(fromFile), rule.length + 1);
    }
    return settings;
}

const LibraryKeys& GetLibraryKeys() {
    // Built once, on first use, and never destroyed, so that a call made
    // while the process winds down still finds it.
    struct KeyStore {
        KeySettings settings;
        LibraryKeys view;
    };
    static const KeyStore* const store = [] {
        std::string folder = LibraryFolder();
        auto* s = new KeyStore{LoadKeySettings(folder.empty() ? folder : folder + kKeyFileName),
                               LibraryKeys{}};
        s->view = s->settings.View();
        return s;
    }();
    return store->view;
}

}  // namespace poscomm
