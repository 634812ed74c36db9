#include "tools/posctl/wait_display.h"

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "tools/posctl/setup_check.h"

namespace posctl {

WaitDisplay::WaitDisplay(bool shown, const std::string& host, const std::string& port)
    : shown_(shown), target_(host + ":" + port) {
    if (!shown_) return;
    const char* named = std::getenv("POSCOMM_TRACE");
    if (named != nullptr && named[0] != '\0') {
        tracePath_ = named;  // the user's own trace: follow it
    } else if (!KeyFileNamesATrace()) {
        char path[] = "/tmp/posctl-trace-XXXXXX";
        const int file = ::mkstemp(path);  // mode 0600
        if (file >= 0) {
            ::close(file);
            tracePath_ = path;
            ownTrace_ = true;
            ::setenv("POSCOMM_TRACE", path, 1);
        }
    }
}

WaitDisplay::~WaitDisplay() {
    Stop();
    if (ownTrace_) ::unlink(tracePath_.c_str());
}

void WaitDisplay::Start() {
    if (shown_) thread_ = std::thread([this] { Run(); });
}

void WaitDisplay::Stop() {
    if (!thread_.joinable()) return;
    stop_ = true;
    thread_.join();
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
}

void WaitDisplay::Run() {
    using Clock = std::chrono::steady_clock;
    const auto began = Clock::now();
    std::ifstream trace;
    if (!tracePath_.empty()) {
        trace.open(tracePath_);
        trace.seekg(0, std::ios::end);  // only this call's lines
    }
    std::string step = "connecting to " + target_;
    int attempt = 1, attempts = 0;
    std::string pending;
    while (!stop_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (trace.is_open()) {
            trace.clear();
            char buffer[512];
            while (trace.read(buffer, sizeof buffer) || trace.gcount() > 0) {
                pending.append(buffer, static_cast<size_t>(trace.gcount()));
                if (trace.eof()) break;
            }
            for (size_t end = pending.find('\n'); end != std::string::npos;
                 end = pending.find('\n')) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                int n = 0, of = 0, limit = 0;
                const size_t limitAt = line.find("connect limit ");
                if (limitAt != std::string::npos &&
                    std::sscanf(line.c_str() + limitAt, "connect limit %d ms, %d attempts", &limit,
                                &of) == 2)
                    attempts = of;
                const size_t at = line.find("connect attempt ");
                if (at != std::string::npos &&
                    std::sscanf(line.c_str() + at, "connect attempt %d of %d", &n, &of) == 2) {
                    attempts = of;
                    attempt = n + 1;
                    if (line.find(": connected") != std::string::npos)
                        step = "sending to " + target_;
                } else if (line.find(": sent ") != std::string::npos) {
                    step = "waiting for the answer of " + target_;
                } else if (line.find(": received ") != std::string::npos) {
                    step = "reading the answer";
                }
            }
        }
        const long seconds =
            std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - began).count();
        std::string text = step;
        if (step.rfind("connecting", 0) == 0 && attempts > 0)
            text += ", attempt " + std::to_string(attempt > attempts ? attempts : attempt) +
                    " of " + std::to_string(attempts);
        std::fprintf(stderr, "\r\033[Kposctl: %s ... %ld s", text.c_str(), seconds);
        std::fflush(stderr);
    }
}

}  // namespace posctl
