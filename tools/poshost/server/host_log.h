#ifndef POSHOST_HOST_LOG_H
#define POSHOST_HOST_LOG_H

// One line per event, with a UTC time stamp, to standard error or a file.
// Callers pass texts that are already free of card numbers, CVV2 and keys,
// with request values escaped; a control byte that still comes is written
// escaped, so that an event is always one line.

#include <fstream>
#include <mutex>
#include <string>

namespace poshost {

// The time now, UTC with milliseconds: 2026-12-24T11:02:12.345Z.
std::string UtcTimestamp();

class HostLog {
  public:
    HostLog() = default;
    bool OpenFile(const std::string& path);
    void SetQuiet(bool quiet) { quiet_ = quiet; }
    // One JSON object a line instead of text: {"time", "message", "fields"},
    // fields holding the line's name=value words.
    void SetJsonLines(bool json) { json_ = json; }
    bool Quiet() const { return quiet_; }
    void Write(const std::string& line);

  private:
    std::mutex mutex_;
    std::ofstream file_;
    bool quiet_ = false;
    bool json_ = false;
};

}  // namespace poshost

#endif
