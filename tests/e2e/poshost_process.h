#ifndef POSCOMM_TESTS_E2E_POSHOST_PROCESS_H
#define POSCOMM_TESTS_E2E_POSHOST_PROCESS_H

// The host simulator as a child process on a free loopback port. It inherits
// the test program's environment, and with it the fake library keys that
// every test program sets before it starts (support/test_keys.h).

#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace poscomm_test {

// A key list of the merchant's own for the enveloped mode (poshost learns it
// with --envelope-key MID=LIST), made up once per process.
const std::string& MerchantKeyList();

class PoshostProcess {
  public:
    // Starts `poshost --listen 127.0.0.1:0 extraArguments...` and waits until
    // it prints its port. Port() is empty when it did not start.
    explicit PoshostProcess(const std::vector<std::string>& extraArguments = {});
    ~PoshostProcess();
    PoshostProcess(const PoshostProcess&) = delete;
    PoshostProcess& operator=(const PoshostProcess&) = delete;

    const char* Port() const { return port.c_str(); }
    pid_t Pid() const { return pid; }
    bool Running() const { return !port.empty(); }
    // What poshost printed so far, for failure messages.
    std::string Output() const;

  private:
    pid_t pid = -1;
    int outputPipe = -1;
    std::string port;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::string output;
    bool ended = false;
    std::thread reader;
};

}  // namespace poscomm_test

#endif
