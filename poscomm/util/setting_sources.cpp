/*
 * Fetches raw setting text from the environment or a file and splits file text into name and value
 * pairs. A file is read whole into the caller's buffer, and the line walker then hands out
 * pointers into that same buffer. They carry lengths instead of terminators, so names are compared
 * by length, and the buffer must outlive their use.
 */
#include "poscomm/util/setting_sources.h"

#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#endif

#include "poscomm/util/util.h"

namespace poscomm {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

}  // namespace

bool ReadEnvironmentVariable(const char* name, std::vector<char>& buffer) {
    if (buffer.empty()) return false;
#ifdef _WIN32
    const DWORD n = GetEnvironmentVariableA(name, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return false;
    if (n >= buffer.size()) buffer[0] = '\0';  // longer than any value: keep only that it was set
    return true;
#else
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] == '\0') return false;
    const size_t length = std::strlen(value);
    // The terminator needs a byte too: an 8-byte buffer takes at most 7 characters.
    if (length >= buffer.size()) {
        buffer[0] = '\0';
        return true;
    }
    std::memcpy(buffer.data(), value, length + 1);
    return true;
#endif
}

void ForEachSettingLine(const char* text, size_t length, SettingLineVisitor visit, void* context) {
    size_t lineStart = 0;
    while (lineStart < length) {
        size_t lineEnd = lineStart;
        while (lineEnd < length && text[lineEnd] != '\n') ++lineEnd;
        size_t begin = lineStart, end = lineEnd;
        // Moved on before the skips below, or a skipped line would be read forever.
        lineStart = lineEnd + 1;

        while (begin < end && IsBlank(text[begin])) ++begin;
        while (end > begin && IsBlank(text[end - 1])) --end;
        if (begin == end || text[begin] == '#') continue;
        // The first "=" splits the line, so "key = a=b" gives the name "key" and the value "a=b".
        const char* equals = static_cast<const char*>(std::memchr(text + begin, '=', end - begin));
        if (equals == nullptr) continue;

        size_t nameEnd = static_cast<size_t>(equals - text);
        while (nameEnd > begin && IsBlank(text[nameEnd - 1])) --nameEnd;
        size_t valueBegin = static_cast<size_t>(equals - text) + 1;
        while (valueBegin < end && IsBlank(text[valueBegin])) ++valueBegin;
        visit(context, text + begin, nameEnd - begin, text + valueBegin, end - valueBegin);
    }
}

bool IsSettingName(const char* name, size_t nameLength, const char* wanted) {
    // Lengths are compared first, which keeps memcmp inside both texts.
    return std::strlen(wanted) == nameLength && std::memcmp(name, wanted, nameLength) == 0;
}

bool ReadSettingsFile(const std::string& path, size_t maxSize, std::vector<char>& contents) {
    contents.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    // The extra byte reveals an oversized file: with maxSize 100, reading 101 bytes means too
    // large.
    contents.resize(maxSize + 1);
    const size_t length = std::fread(contents.data(), 1, contents.size(), file);
    std::fclose(file);
    if (length > maxSize) {
        // Wiped before clear(), which would leave the bytes in memory.
        SecureWipe(contents.data(), contents.size());
        contents.clear();
        return false;
    }
    contents.resize(length);  // shrinking keeps the bytes where they are, for the caller's wipe
    return true;
}

}  // namespace poscomm
