/*
 * Stamps each event with the time and writes it as one line of text or JSON. Write first passes
 * the text through OneLine, then formats it, and takes the mutex only for the output, so lines
 * from different threads do not mix. Once a file is open, lines go there and not to standard
 * error.
 */
#include "tools/poshost/server/host_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <nlohmann/json.hpp>

#include "tools/poshost/server/escaped_text.h"

namespace poshost {

namespace {

// The line as one JSON object; its words of the form name=value (values
// without blanks, as the log writes them) also as fields.
std::string JsonLine(const std::string& time, const std::string& line) {
    nlohmann::ordered_json entry = {{"time", time}, {"message", line}};
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    std::size_t start = 0;
    while (start < line.size()) {
        std::size_t end = line.find(' ', start);
        if (end == std::string::npos) end = line.size();
        const std::string word = line.substr(start, end - start);
        const std::size_t equals = word.find('=');
        // The first character outside the allowed set must be the equals sign itself: "reqno=001"
        // becomes a field, "X1=5" and "=5" do not. A name that comes twice keeps its last value.
        if (equals != std::string::npos && equals > 0 &&
            word.find_first_not_of("abcdefghijklmnopqrstuvwxyz_") == equals)
            fields[word.substr(0, equals)] = word.substr(equals + 1);
        start = end + 1;
    }
    if (!fields.empty()) entry["fields"] = fields;
    // OneLine lets bytes above 0x7F through, and dump would throw on invalid UTF-8; the replace
    // handler writes a replacement character instead.
    return entry.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

std::string UtcTimestamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm utc{};
    // Fills the caller's own tm, so threads stamping at once share no buffer.
    gmtime_r(&seconds, &utc);
    char stamp[40];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
    char full[48];
    std::snprintf(full, sizeof full, "%s.%03dZ", stamp, static_cast<int>(millis));
    return full;
}

bool HostLog::OpenFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    file_.open(path, std::ios::app);
    return static_cast<bool>(file_);
}

void HostLog::Write(const std::string& line) {
    if (quiet_) return;
    const std::string text =
        (json_ ? JsonLine(UtcTimestamp(), OneLine(line)) : UtcTimestamp() + ' ' + OneLine(line)) +
        '\n';
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_.is_open()) {
        file_ << text;
        // Flushed line by line, so an event does not wait in the stream's buffer.
        file_.flush();
    } else {
        std::cerr << text << std::flush;
    }
}

}  // namespace poshost
