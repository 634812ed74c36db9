#include "tools/posctl/setup_check.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "poscomm/api/poscomm.h"
#include "tools/posctl/call_buffers.h"

#pragma weak Qel_CCTransaction

namespace posctl {
namespace {

constexpr int kProbeLimitMs = 3000;

// The probe waits no longer than the library's own connect limit when that
// is set shorter.
int ProbeLimitMs() {
    const char* set = std::getenv("POSCOMM_CONNECT_TIMEOUT_MS");
    if (set == nullptr || *set == '\0') return kProbeLimitMs;
    char* end = nullptr;
    const long limit = std::strtol(set, &end, 10);
    return *end == '\0' && limit >= 1 && limit < kProbeLimitMs ? static_cast<int>(limit)
                                                               : kProbeLimitMs;
}

bool IsLength(const std::string& text, size_t length) {
    return text.size() == length;
}

// Eight two-digit numbers separated by commas.
bool IsEnvelopeKey(const std::string& text) {
    if (text.size() != 23) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool comma = i % 3 == 2;
        if (comma ? text[i] != ',' : (text[i] < '0' || text[i] > '9')) return false;
    }
    return true;
}

struct KeyValue {
    const char* variable;
    const char* line;  // its name in the key file
    const char* form;
    bool (*valid)(const std::string&);
};

// The order and the count matter: KeyConfigurationProblem loops over three entries by index and
// treats index 2 as the value that only the envelope needs.
const KeyValue kKeyValues[] = {
    {"POSCOMM_CIPHER_PHRASE_24", "cipher_phrase_24", "exactly 24 characters",
     [](const std::string& t) { return IsLength(t, 24); }},
    {"POSCOMM_CIPHER_PHRASE_12", "cipher_phrase_12", "exactly 12 characters",
     [](const std::string& t) { return IsLength(t, 12); }},
    {"POSCOMM_ENVELOPE_DEFAULT_KEY", "envelope_default_key",
     "eight two-digit numbers separated by commas", IsEnvelopeKey},
};

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The folder of the loaded libposcomm.so, where the library looks for
// poscomm.keys.
std::string LibraryFolder() {
    Dl_info info{};
    if (&Qel_CCTransaction == nullptr ||
        dladdr(reinterpret_cast<void*>(&Qel_CCTransaction), &info) == 0 || !info.dli_fname)
        return std::string();
    std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The key file that the library reads: POSCOMM_KEYFILE, else poscomm.keys
// beside it; empty when neither is known.
std::string KeyFilePath(bool& fromVariable) {
    const char* named = std::getenv("POSCOMM_KEYFILE");
    fromVariable = named != nullptr && named[0] != '\0';
    const std::string folder = LibraryFolder();
    return fromVariable ? named : folder.empty() ? "" : folder + "/poscomm.keys";
}

}  // namespace

bool KeyFileNamesATrace() {
    bool fromVariable = false;
    std::ifstream file(KeyFilePath(fromVariable));
    std::string line;
    bool named = false;
    while (file && std::getline(file, line)) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos && Trim(line.substr(0, equals)) == "trace" &&
            !Trim(line.substr(equals + 1)).empty())
            named = true;
        WipeText(line);
    }
    return named;
}

std::string KeyConfigurationProblem(bool enveloped) {
    bool fromVariable = false;
    const std::string path = KeyFilePath(fromVariable);
    const std::string where = fromVariable ? "the key file " + path + " (POSCOMM_KEYFILE)"
                                           : "the key file " + path + " (beside the library)";

    // The key file's last line per value, read only when a value needs it.
    bool fileRead = false, fileOpened = false;
    std::vector<std::string> fromFile(3);
    auto readFile = [&] {
        if (fileRead) return;
        fileRead = true;
        std::ifstream file(path);
        fileOpened = !path.empty() && static_cast<bool>(file);
        std::string line;
        while (fileOpened && std::getline(file, line)) {
            const size_t equals = line.find('=');
            if (equals == std::string::npos || Trim(line).rfind('#', 0) == 0) continue;
            const std::string name = Trim(line.substr(0, equals));
            for (size_t i = 0; i < 3; ++i)
                if (name == kKeyValues[i].line) {
                    WipeText(fromFile[i]);
                    fromFile[i] = Trim(line.substr(equals + 1));
                }
            WipeText(line);
        }
    };

    std::vector<std::string> problems, unreadable;
    for (size_t i = 0; i < 3; ++i) {
        const KeyValue& value = kKeyValues[i];
        if (i == 2 && !enveloped) continue;
        const char* set = std::getenv(value.variable);
        if (set != nullptr && set[0] != '\0') {
            if (!value.valid(set))
                problems.push_back(std::string(value.variable) + " is set but is not " +
                                   value.form);
            continue;
        }
        readFile();
        if (!fileOpened) {
            unreadable.push_back(value.variable);
        } else if (fromFile[i].empty()) {
            problems.push_back(std::string(value.variable) + " is not set and " + where +
                               " has no " + value.line + " line");
        } else if (!value.valid(fromFile[i])) {
            problems.push_back(std::string("the ") + value.line + " line of " + where + " is not " +
                               value.form);
        }
    }
    for (std::string& text : fromFile) WipeText(text);
    if (!unreadable.empty()) {
        std::string names;
        for (size_t i = 0; i < unreadable.size(); ++i)
            names += (i == 0 ? "" : i + 1 == unreadable.size() ? " and " : ", ") + unreadable[i];
        problems.insert(problems.begin(),
                        names + (unreadable.size() == 1 ? " is" : " are") + " not set, and " +
                            where + (path.empty() ? " cannot be found" : " cannot be read"));
    }
    if (problems.empty()) return std::string();
    std::string text = "the library keys are not configured: ";
    for (size_t i = 0; i < problems.size(); ++i) text += (i ? "; " : "") + problems[i];
    return text;
}

std::string ConnectionProblem(const std::string& host, const std::string& port) {
    const std::string target = host + ":" + port;
    const int probeLimit = ProbeLimitMs();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || found == nullptr)
        return "the host " + host + " or the port " + port + " is not known";
    const int s = ::socket(found->ai_family, SOCK_STREAM, 0);
    std::string text;
    if (s < 0) {
        text = std::string("no socket: ") + strerror(errno);
    } else {
        ::fcntl(s, F_SETFL, ::fcntl(s, F_GETFL) | O_NONBLOCK);
        int error = 0;
        if (::connect(s, found->ai_addr, found->ai_addrlen) != 0) {
            error = errno;
            if (error == EINPROGRESS) {
                pollfd waiting{s, POLLOUT, 0};
                if (::poll(&waiting, 1, probeLimit) <= 0) {
                    error = ETIMEDOUT;
                } else {
                    socklen_t size = sizeof error;
                    ::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &size);
                }
            }
        }
        ::close(s);
        if (error == 0)
            text = target + " accepts connections now, but did not during the library's attempts";
        else if (error == ECONNREFUSED)
            text = target + " refused the connection: nothing listens on that port";
        else if (error == ETIMEDOUT)
            text = target + " did not accept a connection within " + std::to_string(probeLimit) +
                   " ms (connection requests time out)";
        else
            text = "connecting to " + target + " failed: " + strerror(error);
    }
    freeaddrinfo(found);
    return text;
}

}  // namespace posctl
