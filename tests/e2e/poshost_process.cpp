#include "e2e/poshost_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

extern char** environ;

namespace poscomm_test {

namespace {

std::string RandomKeyList(std::mt19937& random) {
    std::uniform_int_distribution<int> pick(10, 99);
    std::string text;
    for (int i = 0; i < 8; ++i) text += (i ? "," : "") + std::to_string(pick(random));
    return text;
}

// The port poshost prints: the last run of digits on its first full line.
std::string PortOf(const std::string& line) {
    std::string digits;
    for (size_t i = line.size(); i-- > 0;) {
        if (std::isdigit(static_cast<unsigned char>(line[i]))) {
            digits.insert(digits.begin(), line[i]);
        } else if (!digits.empty()) {
            break;
        }
    }
    return digits;
}

}  // namespace

const std::string& MerchantKeyList() {
    static const std::string list = [] {
        std::random_device seed;
        std::mt19937 random(seed());
        return RandomKeyList(random);
    }();
    return list;
}

PoshostProcess::PoshostProcess(const std::vector<std::string>& extraArguments) {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::vector<std::string> arguments{POSHOST_EXE, "--listen", "127.0.0.1:0"};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid = fork();
    if (pid == 0) {
        // The simulator must not outlive a test program that dies early.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        execve(POSHOST_EXE, argv.data(), environ);
        _exit(127);
    }
    close(fds[1]);
    outputPipe = fds[0];
    if (pid < 0) return;

    // One reader takes everything poshost prints, so that it never blocks on
    // a full pipe; the first full line names the port.
    reader = std::thread([this] {
        char chunk[512];
        for (;;) {
            const ssize_t got = read(outputPipe, chunk, sizeof chunk);
            std::lock_guard<std::mutex> lock(mutex);
            if (got <= 0) {
                ended = true;
                changed.notify_all();
                return;
            }
            output.append(chunk, static_cast<size_t>(got));
            changed.notify_all();
        }
    });
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(10),
                     [this] { return ended || output.find('\n') != std::string::npos; });
    const size_t end = output.find('\n');
    if (end != std::string::npos) port = PortOf(output.substr(0, end));
}

std::string PoshostProcess::Output() const {
    std::lock_guard<std::mutex> lock(mutex);
    return output;
}

PoshostProcess::~PoshostProcess() {
    if (pid > 0) {
        kill(pid, SIGTERM);
        int status = 0;
        // A simulator that does not end within 3 s of the request is ended.
        for (int i = 0; i < 300 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(10000);
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
    if (reader.joinable()) reader.join();
    if (outputPipe >= 0) close(outputPipe);
}

}  // namespace poscomm_test
