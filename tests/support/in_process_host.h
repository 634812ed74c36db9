#ifndef TESTS_SUPPORT_IN_PROCESS_HOST_H
#define TESTS_SUPPORT_IN_PROCESS_HOST_H

// The host simulator served on a free loopback port inside the test program,
// with its default campaign and plan tables, a quiet log and no journal.
// Stopped and joined when the object goes.

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "tools/poshost/server/host_server.h"

namespace test {

class InProcessHost {
  public:
    explicit InProcessHost(const poshost::KeyConfig& keys,
                           const poshost::ServerTiming& timing = poshost::ServerTiming{},
                           int64_t initialPoints = 50000)
        : state_(initialPoints), simulator_(state_, scenario_, campaigns_, plans_) {
        log_.SetQuiet(true);
        server_ = std::make_unique<poshost::HostServer>(simulator_, keys, timing, log_);
        listening_ = server_->Listen("127.0.0.1:0", error_);
        port_ = std::to_string(server_->Port());
        if (listening_) runner_ = std::thread([this] { server_->Run(); });
    }
    ~InProcessHost() {
        if (!listening_) return;
        server_->Stop();
        runner_.join();
    }
    InProcessHost(const InProcessHost&) = delete;
    InProcessHost& operator=(const InProcessHost&) = delete;

    bool Listening() const { return listening_; }
    const std::string& Error() const { return error_; }
    const std::string& Port() const { return port_; }

  private:
    poshost::HostState state_;
    poshost::Scenario scenario_;
    poshost::CampaignTable campaigns_;
    poshost::PlanTable plans_;
    poshost::HostLog log_;
    poshost::HostSimulator simulator_;
    std::unique_ptr<poshost::HostServer> server_;
    bool listening_ = false;
    std::string error_, port_;
    std::thread runner_;
};

}  // namespace test

#endif
