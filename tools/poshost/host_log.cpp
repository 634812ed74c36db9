/*
 * Writes time-stamped lines to the opened log file, or to standard error while none is open; a
 * mutex keeps lines from concurrent threads whole.
 */
#include "tools/poshost/host_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>

#include "tools/poshost/escaped_text.h"

namespace poshost {

std::string UtcTimestamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    // gmtime_r fills a local struct, where gmtime's shared one could be overwritten by another
    // thread.
    gmtime_r(&seconds, &utc);
    char stamp[40];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
    char full[48];
    std::snprintf(full, sizeof full, "%s.%03dZ", stamp, static_cast<int>(millis));
    return full;
}

bool HostLog::OpenFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Appends to an existing file. After a failed open, Write falls back to standard error.
    file_.open(path, std::ios::app);
    return static_cast<bool>(file_);
}

void HostLog::Write(const std::string& line) {
    if (quiet_) return;
    const std::string text = UtcTimestamp() + ' ' + OneLine(line) + '\n';
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_.is_open()) {
        file_ << text;
        file_.flush();
    } else {
        std::cerr << text << std::flush;
    }
}

}  // namespace poshost
