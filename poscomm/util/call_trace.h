#ifndef POSCOMM_UTIL_CALL_TRACE_H
#define POSCOMM_UTIL_CALL_TRACE_H

// The opt-in trace of one library call: one line per step, appended to the
// file that the library's configuration names. The file is opened when the
// call starts and closed when it ends; a file that cannot be opened is
// skipped, and every line is one write that does not wait (a full pipe drops
// it), so the trace never changes a result and never holds a call up. When
// the trace is off, each line costs one test and nothing else.
//
// Lines carry counts, times, codes, names and masked card numbers only: the
// callers never pass card data, keys or frame bytes. Control characters in a
// line become '?', so that no input can forge a line of its own.

#include <chrono>
#include <cstdint>
#include <cstdio>  // defines the format kind of the MinGW runtime's printf

#if defined(__MINGW32__)
#define POSCOMM_PRINTF_FORMAT(f, a) __attribute__((format(__MINGW_PRINTF_FORMAT, f, a)))
#elif defined(__GNUC__)
#define POSCOMM_PRINTF_FORMAT(f, a) __attribute__((format(printf, f, a)))
#else
#define POSCOMM_PRINTF_FORMAT(f, a)
#endif

namespace poscomm {

class CallTrace {
  public:
    using Clock = std::chrono::steady_clock;

    CallTrace() = default;  // off
    // On when path is not null or empty and the file opens for appending.
    // callName (an export's name, a static text) starts every line.
    CallTrace(const char* path, const char* callName);
    ~CallTrace();
    CallTrace(const CallTrace&) = delete;
    CallTrace& operator=(const CallTrace&) = delete;

    bool On() const { return file != kNoFile; }

    // One line: UTC time stamp, process and thread, the call's name, the text.
    // Longer lines are cut at 400 characters.
    void Line(const char* format, ...) const POSCOMM_PRINTF_FORMAT(2, 3);

    // A point in time for timing a step; no clock is read when off.
    Clock::time_point Mark() const { return On() ? Clock::now() : Clock::time_point{}; }
    // Whole milliseconds since the mark (0 when off).
    long MsSince(Clock::time_point mark) const;
    // Whole milliseconds since the call started.
    long ElapsedMs() const { return MsSince(start); }

    // One line for a trace file outside any call (the configuration's own
    // lines); nothing when the file cannot be opened.
    static void Write(const char* path, const char* callName, const char* format, ...)
        POSCOMM_PRINTF_FORMAT(3, 4);

  private:
    static constexpr std::intptr_t kNoFile = -1;
    static std::intptr_t Open(const char* path);
    static void Close(std::intptr_t file);
    static void Emit(std::intptr_t file, const char* callName, const char* text);

    std::intptr_t file = kNoFile;
    const char* name = "";
    Clock::time_point start{};
};

// A card number as the trace shows it: the first four and the last four
// characters with a star for each one between ("4938********0018"); a text of
// fewer than 12 characters, whose ends would be most of it, as stars only, and
// a null or empty text as "-". At most kMaskedCardSize - 1 characters.
constexpr int kMaskedCardSize = 32;
void MaskCardNumber(const char* card, char (&masked)[kMaskedCardSize]);

}  // namespace poscomm

#endif
