#ifndef POSHOST_HOST_LOG_H
#define POSHOST_HOST_LOG_H

// One line per event, with a UTC time stamp, to standard error or a file.
// Callers pass texts that are already free of card numbers, CVV2 and keys.

#include <fstream>
#include <mutex>
#include <string>

namespace poshost {

class HostLog {
public:
    HostLog() = default;
    bool OpenFile(const std::string& path);
    void SetQuiet(bool quiet) { quiet_ = quiet; }
    bool Quiet() const { return quiet_; }
    void Write(const std::string& line);

private:
    std::mutex mutex_;
    std::ofstream file_;
    bool quiet_ = false;
};

}  // namespace poshost

#endif
