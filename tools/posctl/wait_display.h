#ifndef POSCTL_WAIT_DISPLAY_H
#define POSCTL_WAIT_DISPLAY_H

// While a call runs, one line on a terminal's standard error that says what
// it waits for: connecting (attempt n of m), the pause after a failed attempt
// ("refused; next attempt in 2 s"), waiting for the answer, and the seconds
// so far. The steps come from the library's trace (POSCOMM_TRACE),
// which posctl points at a private file of its own when nobody asked for a
// trace; without one the line shows the seconds only. The line is wiped when
// the call returns. Nothing of it appears when standard error is not a
// terminal or with --json.

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

namespace posctl {

class WaitDisplay {
  public:
    // Shows nothing unless `shown`; call before the first library call of the
    // process (the library reads its trace setting once).
    WaitDisplay(bool shown, const std::string& host, const std::string& port);
    ~WaitDisplay();  // Stop()
    WaitDisplay(const WaitDisplay&) = delete;
    WaitDisplay& operator=(const WaitDisplay&) = delete;

    void Start();
    void Stop();

  private:
    void Run();
    void Show(const std::string& text) const;

    bool shown_;
    std::string target_, tracePath_;
    bool ownTrace_ = false;
    std::ifstream trace_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace posctl

#endif
