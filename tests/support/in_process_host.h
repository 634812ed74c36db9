#ifndef TESTS_SUPPORT_IN_PROCESS_HOST_H
#define TESTS_SUPPORT_IN_PROCESS_HOST_H

// The host simulator served on a free loopback port inside the test program,
// with its default campaign and plan tables, a quiet log and no journal.
// Stopped and joined when the object goes. With a feed (as the console's),
// a test can wait until the host has read a request.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "tools/poshost/server/host_server.h"
#include "tools/poshost/server/transaction_feed.h"

namespace test {

class InProcessHost {
  public:
    enum class Feed { Off, On };

    explicit InProcessHost(const poshost::KeyConfig& keys,
                           const poshost::ServerTiming& timing = poshost::ServerTiming{},
                           int64_t initialPoints = 50000, Feed feed = Feed::Off)
        : state_(initialPoints), simulator_(state_, scenario_, campaigns_, plans_) {
        log_.SetQuiet(true);
        server_ = std::make_unique<poshost::HostServer>(simulator_, keys, timing, log_);
        if (feed == Feed::On) server_->SetFeed(&feed_);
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

    // With the feed: true once the host has read `count` requests (each is in
    // the feed before the host answers, pauses or holds the connection
    // silent); waits for at most limitMs.
    bool HasRead(uint64_t count, int limitMs = 10000) const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        for (;;) {
            const uint64_t version = feed_.Version();
            if (feed_.Total() >= count) return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            feed_.WaitForChange(version, static_cast<int>(left.count()));
        }
    }

  private:
    poshost::HostState state_;
    poshost::Scenario scenario_;
    poshost::CampaignTable campaigns_;
    poshost::PlanTable plans_;
    poshost::HostLog log_;
    poshost::TransactionFeed feed_;
    poshost::HostSimulator simulator_;
    std::unique_ptr<poshost::HostServer> server_;
    bool listening_ = false;
    std::string error_, port_;
    std::thread runner_;
};

}  // namespace test

#endif
