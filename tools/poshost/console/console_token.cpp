/*
 * Obtains the console's token from a single source and fails when more than one is given.
 * ChooseConsoleToken counts the sources and hands a file on to ReadConsoleTokenFile, which vets
 * the open file, takes its first line and wipes its working buffer.
 */
#include "tools/poshost/console/console_token.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/poshost/wire/secure_wipe.h"

namespace poshost {
namespace {

constexpr std::size_t kLongestToken = 512;

}  // namespace

bool ReadConsoleTokenFile(const std::string& path, std::string& token, std::string& error) {
    // O_NOFOLLOW makes open fail on a symbolic link, and the checks below use the descriptor, so
    // the file checked is the one read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        error = "cannot read the console token file " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        error = "the console token file " + path + " is not a regular file";
        return false;
    }
    // Any group or other bit refuses the file: 0640 leaves 040 here, 0600 leaves 0.
    if ((status.st_mode & 077) != 0) {
        ::close(fd);
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
        error = "the console token file " + path + " may be read by others (mode " + mode +
                "): chmod 600 " + path;
        return false;
    }
    // Two bytes beyond the limit: a 513-character line gives end 513 and is refused, not cut to
    // 512.
    char buffer[kLongestToken + 2];
    std::size_t filled = 0;
    ssize_t got;
    while (filled < sizeof buffer &&
           (got = ::read(fd, buffer + filled, sizeof buffer - filled)) != 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        filled += static_cast<std::size_t>(got);
    }
    ::close(fd);
    std::size_t end = 0;
    while (end < filled && buffer[end] != '\n' && buffer[end] != '\r') ++end;
    token.assign(buffer, end);
    SecureWipe(buffer, sizeof buffer);
    if (token.empty() || token.size() > kLongestToken) {
        // clear() need not erase the characters, so they are overwritten first.
        SecureWipe(&token[0], token.size());
        token.clear();
        error = "the console token file " + path + " holds no token of 1 to 512 characters";
        return false;
    }
    return true;
}

bool ChooseConsoleToken(const std::string& option, const std::string& file, std::string& token,
                        std::string& error) {
    const char* variable = std::getenv(kConsoleTokenVariable);
    // A variable that is set but empty counts as not given.
    const bool fromVariable = variable != nullptr && *variable != '\0';
    const int given = (option.empty() ? 0 : 1) + (file.empty() ? 0 : 1) + (fromVariable ? 1 : 0);
    if (given > 1) {
        error = std::string("give the console token once: --console-token-file, ") +
                kConsoleTokenVariable + " or --console-token";
        return false;
    }
    if (!file.empty()) return ReadConsoleTokenFile(file, token, error);
    // With no source given, option is empty, so this succeeds with an empty token.
    token = fromVariable ? variable : option;
    return true;
}

}  // namespace poshost
