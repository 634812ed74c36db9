/*
 * Keeps one status line on standard error up to date while a call runs, by following the trace
 * file that the call writes. The constructor settles which file that is, Start opens it at its end
 * and launches a thread, and Stop ends the thread and wipes the line. The thread looks at the file
 * five times a second, turns the lines it knows into a step of the connection and redraws. stop_
 * is not cleared again, so one object serves one Start and one Stop.
 */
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
    // A variable that is set but empty counts as unset.
    if (named != nullptr && named[0] != '\0') {
        tracePath_ = named;  // the user's own trace: follow it
    } else if (!KeyFileNamesATrace()) {
        // mkstemp writes the real name over the six X in place, so this must be a writable array.
        // If it fails, tracePath_ stays empty and the line shows the seconds alone.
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
    // Joined first: destroying a std::thread that is still joinable would end the process, and the
    // thread may still be reading the file.
    Stop();
    if (ownTrace_) ::unlink(tracePath_.c_str());
}

void WaitDisplay::Start() {
    if (!shown_) return;
    // Opened here, before the call writes its first line: the thread may
    // start later than the library reads its configuration.
    if (!tracePath_.empty()) {
        trace_.open(tracePath_);
        trace_.seekg(0, std::ios::end);  // only this call's lines
    }
    thread_ = std::thread([this] { Run(); });
}

void WaitDisplay::Stop() {
    // Not joinable when the display is hidden, was not started or has stopped already, so the
    // destructor may call this again.
    if (!thread_.joinable()) return;
    stop_ = true;
    thread_.join();
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
}

void WaitDisplay::Show(const std::string& text) const {
    std::fprintf(stderr, "\r\033[Kposctl: %s", text.c_str());
    std::fflush(stderr);
}

void WaitDisplay::Run() {
    using Clock = std::chrono::steady_clock;
    const auto began = Clock::now();
    std::ifstream& trace = trace_;
    enum class Step { connecting, pausing, sending, waiting, reading } step = Step::connecting;
    // attempts 0 means that the total is not known yet and is left out of the text; pauseMs -1
    // means that no pause was reported and counts as none.
    int attempt = 1, attempts = 0, pauseMs = -1;
    std::string failed;  // how the last attempt ended: refused, timed out, failed
    Clock::time_point pauseEnds;
    std::string pending;
    // What the call waits for now; seconds so far, or those left of a pause.
    auto text = [&] {
        const auto now = Clock::now();
        const std::string of = attempts > 0 ? " of " + std::to_string(attempts) : "";
        switch (step) {
            case Step::pausing: {
                // Rounded up to whole seconds: 1400 ms left give 2399 / 1000 = 2, and 0 appears
                // once the pause is over.
                const long left =
                    (std::chrono::duration_cast<std::chrono::milliseconds>(pauseEnds - now)
                         .count() +
                     999) /
                    1000;
                const std::string seconds = std::to_string(left < 0 ? 0 : left) + " s";
                return "connecting to " + target_ + ", attempt " + std::to_string(attempt) + of +
                       ": " + failed +
                       (attempt < attempts ? "; next attempt in " + seconds
                                           : "; no more attempts, the call ends in " + seconds +
                                                 " (the library's pause)");
            }
            case Step::sending:
                return "sending to " + target_;
            case Step::waiting:
                return "waiting for the answer of " + target_;
            case Step::reading:
                return std::string("reading the answer");
            case Step::connecting:
                break;
        }
        return "connecting to " + target_ +
               (attempts > 0 ? ", attempt " + std::to_string(attempt) + of : std::string());
    };
    auto seconds = [&] {
        return std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - began).count();
    };
    // Reads the trace lines written since the last look; every step that
    // they begin is shown as it is read, so that none is missed.
    auto follow = [&] {
        if (!trace.is_open()) return;
        // A look stops at the end of the file, which sets eofbit and failbit; without clearing
        // them no later read would return the lines added since.
        trace.clear();
        char buffer[512];
        while (trace.read(buffer, sizeof buffer) || trace.gcount() > 0) {
            pending.append(buffer, static_cast<size_t>(trace.gcount()));
            if (trace.eof()) break;
        }
        // A line whose end is not written yet stays in pending until a later look.
        for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            int n = 0, of = 0, limit = 0, pause = 0;
            const size_t limitAt = line.find("connect limit ");
            if (limitAt != std::string::npos &&
                std::sscanf(line.c_str() + limitAt, "connect limit %d ms, %d attempts, pause %d ms",
                            &limit, &of, &pause) >= 2) {
                attempts = of;
                if (line.find(", pause ") != std::string::npos) pauseMs = pause;
                continue;
            }
            const size_t at = line.find("connect attempt ");
            if (at != std::string::npos &&
                std::sscanf(line.c_str() + at, "connect attempt %d of %d", &n, &of) == 2) {
                attempts = of;
                attempt = n;
                const size_t outcome = line.find(": ", at);
                const std::string rest =
                    outcome == std::string::npos ? "" : line.substr(outcome + 2);
                if (rest.rfind("connected", 0) == 0) {
                    step = Step::sending;
                } else {
                    // From "connect attempt 1 of 3: refused after 20 ms" this keeps "refused";
                    // without " after " the whole rest is kept.
                    failed = rest.substr(0, rest.find(" after "));
                    step = Step::pausing;
                    pauseEnds = Clock::now() + std::chrono::milliseconds(pauseMs < 0 ? 0 : pauseMs);
                }
            } else if (line.find(": sent ") != std::string::npos) {
                step = Step::waiting;
            } else if (line.find(": received ") != std::string::npos) {
                step = Step::reading;
            } else {
                continue;
            }
            Show(text());
        }
    };
    while (!stop_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        follow();
        // The start of the next attempt is not read from the trace: it is taken to begin when the
        // pause is over. After the last attempt the step stays at pausing.
        if (step == Step::pausing && Clock::now() >= pauseEnds && attempt < attempts) {
            step = Step::connecting;
            ++attempt;
        }
        Show(step == Step::pausing ? text() : text() + " ... " + std::to_string(seconds()) + " s");
    }
    follow();  // the lines of the call's last moments
}

}  // namespace posctl
