#ifndef POSCOMM_UTIL_SETTING_SOURCES_H
#define POSCOMM_UTIL_SETTING_SOURCES_H

// Where the library's configuration comes from: environment variables and the
// "name = value" lines of the key file. Nothing here knows what a setting
// means; callers wipe the buffers that held secrets.

#include <cstddef>
#include <string>
#include <vector>

namespace poscomm {

// Reads one environment variable into buffer (zero-terminated); false when it
// is not set or empty. A value that does not fit the buffer leaves buffer
// empty and still answers true: the variable is set, but to nothing usable.
// Windows: the process environment itself, since the C runtime's copy need
// not see what the application set after the library was loaded.
bool ReadEnvironmentVariable(const char* name, std::vector<char>& buffer);

// The lines of a key file: blank lines and lines starting with # are skipped,
// a line without "=" too; blanks (space, tab, carriage return) around names
// and values are dropped. visit(context, name, nameLength, value, valueLength)
// runs once per line, in order, on the caller's text (nothing is copied).
using SettingLineVisitor = void (*)(void* context, const char* name, size_t nameLength,
                                    const char* value, size_t valueLength);
void ForEachSettingLine(const char* text, size_t length, SettingLineVisitor visit, void* context);

// True when the line's name is exactly `name`.
bool IsSettingName(const char* name, size_t nameLength, const char* wanted);

// Reads a whole file of at most maxSize bytes into contents (contents.size()
// is then its length); false, with contents empty, when it cannot be read or
// is larger. The caller wipes contents.
bool ReadSettingsFile(const std::string& path, size_t maxSize, std::vector<char>& contents);

}  // namespace poscomm

#endif
