/*
 * Appends time-stamped lines to a trace file, either through an object that keeps the file open
 * for one call or through a static function that opens, writes and closes for a single line. Both
 * ways format the caller's text into a bounded buffer, then join prefix, name and text in a second
 * one that goes out in one write. A valid file handle is the only on/off state. A separate helper
 * masks card numbers for such lines.
 */
#include "poscomm/util/call_trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <ctime>
#endif

namespace poscomm {

namespace {

constexpr size_t kLineLimit = 400;  // the text of one line, after its prefix
constexpr size_t kPrefixSize = 128;

// "2026-12-24T11:05:03.123Z 4711.4712 "
int WritePrefix(char* out, size_t size) {
#ifdef _WIN32
    SYSTEMTIME t;
    GetSystemTime(&t);
    return std::snprintf(out, size, "%04u-%02u-%02uT%02u:%02u:%02u.%03uZ %lu.%lu ", t.wYear,
                         t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds,
                         static_cast<unsigned long>(GetCurrentProcessId()),
                         static_cast<unsigned long>(GetCurrentThreadId()));
#else
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm t{};
    gmtime_r(&now.tv_sec, &t);
    return std::snprintf(out, size, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ %ld.%ld ",
                         t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                         static_cast<int>(now.tv_nsec / 1000000), static_cast<long>(getpid()),
                         static_cast<long>(syscall(SYS_gettid)));
#endif
}

void FormatText(char (&text)[kLineLimit + 1], const char* format, va_list arguments) {
    const int n = std::vsnprintf(text, sizeof text, format, arguments);
    // Text that is too long is cut and still terminated; a negative result means that formatting
    // failed, so the line goes out with an empty text.
    if (n < 0) text[0] = '\0';
}

}  // namespace

CallTrace::CallTrace(const char* path, const char* callName) {
    if (path == nullptr || path[0] == '\0') return;
    file = Open(path);
    if (!On()) return;
    // Only the pointer is kept, so the caller's text must outlive this object.
    name = callName != nullptr ? callName : "";
    // Durations use the steady clock, so setting the system time does not distort them; the stamps
    // in the lines use system time.
    start = Clock::now();
}

CallTrace::~CallTrace() {
    if (On()) Close(file);
}

void CallTrace::Line(const char* format, ...) const {
    if (!On()) return;
    char text[kLineLimit + 1];
    va_list arguments;
    va_start(arguments, format);
    FormatText(text, format, arguments);
    va_end(arguments);
    Emit(file, name, text);
}

long CallTrace::MsSince(Clock::time_point mark) const {
    if (!On()) return 0;
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - mark).count());
}

void CallTrace::Write(const char* path, const char* callName, const char* format, ...) {
    if (path == nullptr || path[0] == '\0') return;
    const std::intptr_t file = Open(path);
    if (file == kNoFile) return;
    char text[kLineLimit + 1];
    va_list arguments;
    va_start(arguments, format);
    FormatText(text, format, arguments);
    va_end(arguments);
    Emit(file, callName, text);
    Close(file);
}

// A missing file is created, outside Windows with access for its owner at most, and close-on-exec
// keeps the descriptor out of programs that the process starts.
std::intptr_t CallTrace::Open(const char* path) {
#ifdef _WIN32
    // Appending only: each write goes to the end, whoever else writes.
    HANDLE h =
        CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return h == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<std::intptr_t>(h);
#else
    // Never waits: a FIFO without a reader fails to open, a full one drops lines.
    const int fd =
        ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    return fd < 0 ? kNoFile : static_cast<std::intptr_t>(fd);
#endif
}

void CallTrace::Close(std::intptr_t file) {
#ifdef _WIN32
    CloseHandle(reinterpret_cast<HANDLE>(file));
#else
    ::close(static_cast<int>(file));
#endif
}

void CallTrace::Emit(std::intptr_t file, const char* callName, const char* text) {
    // Name and text share what the prefix leaves: after a 35-character prefix 493 characters
    // remain, so a full 400-character text with its colon and blank leaves 91 for the name before
    // the end is cut.
    char line[kPrefixSize + kLineLimit + 2];
    int n = WritePrefix(line, kPrefixSize);
    size_t length = n > 0 ? static_cast<size_t>(n) : 0;
    if (length >= kPrefixSize) length = kPrefixSize - 1;
    const int named = std::snprintf(line + length, sizeof line - length, "%s: %s",
                                    callName != nullptr ? callName : "", text);
    if (named > 0) length += static_cast<size_t>(named);
    // snprintf returns the length it wanted, not what it stored, so the sum can pass the buffer's
    // end; the cap of 528 keeps room for the line end.
    if (length > sizeof line - 2) length = sizeof line - 2;
    // Must run before the line end is added, which it would replace too. The unsigned cast lets
    // bytes from 0x80 up through unchanged.
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c < 0x20 || c == 0x7F) line[i] = '?';
    }
    line[length++] = '\n';
#ifdef _WIN32
    DWORD written = 0;
    WriteFile(reinterpret_cast<HANDLE>(file), line, static_cast<DWORD>(length), &written, nullptr);
#else
    const ssize_t written = ::write(static_cast<int>(file), line, length);
    (void)written;  // a line that cannot be written is dropped
#endif
}

void MaskCardNumber(const char* card, char (&masked)[kMaskedCardSize]) {
    constexpr size_t kShown = 4;
    constexpr size_t kShortest = 12;
    const size_t length = card != nullptr ? std::strlen(card) : 0;
    if (length == 0) {
        std::strcpy(masked, "-");
        return;
    }
    // Longer input is squeezed to 31 characters: 40 characters become the first four, 23 stars and
    // the last four, so the stars then no longer show the true length.
    const size_t width = length < kMaskedCardSize - 1 ? length : kMaskedCardSize - 1;
    for (size_t i = 0; i < width; ++i) masked[i] = '*';
    masked[width] = '\0';
    if (length < kShortest) return;
    std::memcpy(masked, card, kShown);
    std::memcpy(masked + width - kShown, card + length - kShown, kShown);
}

}  // namespace poscomm
