#include "tools/poshost/wire/host_keys.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "tools/poshost/wire/secure_wipe.h"

namespace poshost {
namespace {

constexpr std::size_t kMaxKeyFileSize = 64 * 1024;  // a larger file is not a key file
constexpr std::size_t kMaxVariableLength = 1023;    // a longer value is set, but unusable
constexpr const char* kKeyFileVariable = "POSCOMM_KEYFILE";
constexpr const char* kKeyFileName = "poscomm.keys";

bool IsAnyText(const char*) {
    return true;
}

// Eight two-digit numbers separated by commas.
bool IsEnvelopeKeyText(const char* text) {
    for (int i = 0; i < 23; ++i) {
        const bool comma = i % 3 == 2;
        if (comma ? text[i] != ',' : (text[i] < '0' || text[i] > '9')) return false;
    }
    return true;
}

// The values as a table: the name in the key file, the environment variable,
// where the value lives, its length and its form.
struct KeyValue {
    const char* fileName;
    const char* variable;
    char* (*slot)(HostKeys&);
    std::size_t length;
    bool (*hasForm)(const char*);
};

const KeyValue kKeyValues[] = {
    {"cipher_phrase_24", "POSCOMM_CIPHER_PHRASE_24", [](HostKeys& k) { return k.phrase24; }, 24,
     IsAnyText},
    {"cipher_phrase_12", "POSCOMM_CIPHER_PHRASE_12", [](HostKeys& k) { return k.phrase12; }, 12,
     IsAnyText},
    {"envelope_default_key", "POSCOMM_ENVELOPE_DEFAULT_KEY",
     [](HostKeys& k) { return k.envelopeDefaultKey; }, 23, IsEnvelopeKeyText},
};
constexpr std::size_t kKeyValueCount = sizeof kKeyValues / sizeof kKeyValues[0];

// Stores the value when it has the value's length and form; else the value
// is missing.
void Store(HostKeys& keys, const KeyValue& value, const char* text, std::size_t length) {
    char* slot = value.slot(keys);
    SecureWipe(slot, value.length + 1);
    if (length != value.length || std::memchr(text, '\0', length) != nullptr) return;
    std::memcpy(slot, text, length);
    if (!value.hasForm(slot)) SecureWipe(slot, value.length + 1);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Each "name = value" line of the key file, for the values the environment
// left undecided.
void TakeKeyFile(const std::vector<char>& text, const bool (&decided)[kKeyValueCount],
                 HostKeys& keys) {
    std::size_t lineStart = 0;
    while (lineStart < text.size()) {
        std::size_t lineEnd = lineStart;
        while (lineEnd < text.size() && text[lineEnd] != '\n') ++lineEnd;
        std::size_t begin = lineStart, end = lineEnd;
        lineStart = lineEnd + 1;
        while (begin < end && IsBlank(text[begin])) ++begin;
        while (end > begin && IsBlank(text[end - 1])) --end;
        if (begin == end || text[begin] == '#') continue;
        const char* line = text.data();
        const char* equals = static_cast<const char*>(std::memchr(line + begin, '=', end - begin));
        if (equals == nullptr) continue;
        std::size_t nameEnd = static_cast<std::size_t>(equals - line);
        while (nameEnd > begin && IsBlank(text[nameEnd - 1])) --nameEnd;
        std::size_t valueBegin = static_cast<std::size_t>(equals - line) + 1;
        while (valueBegin < end && IsBlank(text[valueBegin])) ++valueBegin;
        for (std::size_t i = 0; i < kKeyValueCount; ++i) {
            const KeyValue& value = kKeyValues[i];
            const std::size_t nameLength = nameEnd - begin;
            if (decided[i] || std::strlen(value.fileName) != nameLength ||
                std::memcmp(line + begin, value.fileName, nameLength) != 0)
                continue;
            Store(keys, value, line + valueBegin, end - valueBegin);
        }
    }
}

// The whole file, or nothing when it cannot be read or is larger than any
// key file. The caller wipes it.
std::vector<char> ReadKeyFile(const std::string& path) {
    std::vector<char> contents;
    std::ifstream in(path, std::ios::binary);
    if (!in) return contents;
    contents.resize(kMaxKeyFileSize + 1);
    in.read(contents.data(), static_cast<std::streamsize>(contents.size()));
    const std::size_t length = static_cast<std::size_t>(in.gcount());
    if (length > kMaxKeyFileSize) {
        SecureWipe(contents.data(), contents.size());
        contents.clear();
        return contents;
    }
    SecureWipe(contents.data() + length, contents.size() - length);
    contents.resize(length);  // keeps the bytes where they are, for the wipe
    return contents;
}

}  // namespace

// The folder of the program as the loader names it (the path it was started
// by), with a trailing slash; empty when that path has no folder.
std::string ProgramFolder() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&ProgramFolder), &info) == 0 || info.dli_fname == nullptr)
        return std::string();
    const std::string path = info.dli_fname;
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ConfiguredKeyFile(bool& namedByVariable) {
    const char* named = std::getenv(kKeyFileVariable);
    namedByVariable = named != nullptr && named[0] != '\0';
    if (namedByVariable) return named;
    const std::string folder = ProgramFolder();
    return folder.empty() ? folder : folder + kKeyFileName;
}

HostKeys::~HostKeys() {
    SecureWipe(phrase24, sizeof phrase24);
    SecureWipe(phrase12, sizeof phrase12);
    SecureWipe(envelopeDefaultKey, sizeof envelopeDefaultKey);
}

HostKeys LoadHostKeys(const std::string& defaultKeyFile) {
    HostKeys keys;
    bool decided[kKeyValueCount] = {};
    bool allDecided = true;
    for (std::size_t i = 0; i < kKeyValueCount; ++i) {
        const char* text = std::getenv(kKeyValues[i].variable);
        decided[i] = text != nullptr && text[0] != '\0';
        if (decided[i]) {
            const std::size_t length = std::strlen(text);
            Store(keys, kKeyValues[i], text, length > kMaxVariableLength ? 0 : length);
        }
        allDecided = allDecided && decided[i];
    }
    if (allDecided) return keys;
    const char* named = std::getenv(kKeyFileVariable);
    std::string path = defaultKeyFile;
    if (named != nullptr && named[0] != '\0')
        path = std::strlen(named) > kMaxVariableLength ? std::string() : named;
    if (path.empty()) return keys;
    std::vector<char> contents = ReadKeyFile(path);
    TakeKeyFile(contents, decided, keys);
    SecureWipe(contents.data(), contents.size());
    return keys;
}

const HostKeys& ConfiguredHostKeys() {
    static const HostKeys keys = [] {
        const std::string folder = ProgramFolder();
        return LoadHostKeys(folder.empty() ? folder : folder + kKeyFileName);
    }();
    return keys;
}

}  // namespace poshost
