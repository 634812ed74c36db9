#ifndef POSCOMM_TESTS_SUPPORT_STAND_IN_HOST_H
#define POSCOMM_TESTS_SUPPORT_STAND_IN_HOST_H

// The stand-in host of the connection, exchange and fuzz tests: a listener on
// a free port of 127.0.0.1 that treats its connections in one of four ways.
//   Scripted:        accepts one connection, reads the request, then plays a
//                    script of sends, pauses and a close; without a close it
//                    keeps the connection open (silent) until the client goes.
//   EveryConnection: reads each connection's request, sends what the shaper
//                    makes of it and closes, until the host goes.
//   NeverAccepts::HoldingOne: the connection completes in the accept queue and
//                    is never read, so the client's send buffers fill.
//   NeverAccepts::Full: the accept queue is full (of connects of its own), so
//                    the system drops every further SYN and a connect neither
//                    succeeds nor fails until its own limit runs out, as with
//                    a host behind a firewall that drops packets.
// The real host simulator is poshost (tests/e2e, support/in_process_host.h).

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace poscomm_test {

#ifdef _WIN32
using PeerSocket = SOCKET;
inline void ClosePeerSocket(PeerSocket s) {
    closesocket(s);
}
#else
using PeerSocket = int;
inline void ClosePeerSocket(PeerSocket s) {
    ::close(s);
}
#endif
#ifdef MSG_NOSIGNAL
constexpr int kPeerSendFlags = MSG_NOSIGNAL;
#else
constexpr int kPeerSendFlags = 0;
#endif

struct PeerStep {
    enum Kind { Send, Pause, Close } kind;
    std::string bytes;  // Send
    int ms = 0;         // Pause
};
inline PeerStep SendBytes(std::string bytes) {
    return {PeerStep::Send, std::move(bytes), 0};
}
inline PeerStep PauseMs(int ms) {
    return {PeerStep::Pause, {}, ms};
}
inline PeerStep CloseNow() {
    return {PeerStep::Close, {}, 0};
}

inline sockaddr_in LoopbackAddress() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A loopback port on which nothing listens: bound by a socket that never
// listens and stays open until the test program ends, so that no other
// program (tests run side by side) can take the port and answer on it.
inline std::string RefusingPort() {
    PeerSocket s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = LoopbackAddress();
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    return std::to_string(ntohs(a.sin_port));
}

class StandInHost {
  public:
    using Shaper = std::function<std::string(const std::string& request)>;
    struct EveryConnection {
        int requestBytes;
    };
    enum class NeverAccepts { HoldingOne, Full };

    // Scripted. requestBytes: how many bytes to read before the script starts.
    StandInHost(int requestBytes, std::vector<PeerStep> script) : StandInHost(Backlog{4}) {
        worker_ = std::thread(
            [this, requestBytes, script = std::move(script)] { ServeOne(requestBytes, script); });
    }
    explicit StandInHost(EveryConnection every) : StandInHost(Backlog{16}) {
        everyConnection_ = true;
        worker_ = std::thread([this, every] { ServeEvery(every.requestBytes); });
    }
    explicit StandInHost(NeverAccepts how)
        : StandInHost(Backlog{how == NeverAccepts::Full ? 0 : 1}) {
        // Connect until one connect stays pending: the queue is full then.
        if (how == NeverAccepts::Full) {
            for (int i = 0; i < 64 && !full_; ++i) full_ = !ConnectOnce();
#ifndef _WIN32
            // A connect that a loaded machine takes in slowly looks pending
            // too, while the queue still has room for the client's own: the
            // queue is full once the system says so.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!(full_ = QueueFull()) && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
#endif
        }
    }
    ~StandInHost() {
        if (everyConnection_) {
            stopping_ = true;
            ConnectOnce();  // wakes the accept, which then sees stopping_
        }
        if (worker_.joinable()) worker_.join();
        for (PeerSocket s : fillers_) ClosePeerSocket(s);
        ClosePeerSocket(listener_);
    }
    StandInHost(const StandInHost&) = delete;
    StandInHost& operator=(const StandInHost&) = delete;

    const char* Port() const {
        return port_.c_str();
    }
    // Scripted: the request bytes as read; waits for the script to end, so
    // call it after the client has closed.
    const std::string& Request() {
        if (worker_.joinable()) worker_.join();
        return request_;
    }
    // EveryConnection: the answer for the next connection(s).
    void Answer(Shaper shaper) {
        std::lock_guard<std::mutex> lock(mutex_);
        shape_ = std::move(shaper);
    }
    // NeverAccepts::Full: false when the queue could not be filled (the tests
    // cannot run then).
    bool Silent() const {
        return full_;
    }

  private:
    struct Backlog {
        int size;
    };
    explicit StandInHost(Backlog backlog)
        : listener_(::socket(AF_INET, SOCK_STREAM, 0)), address_(LoopbackAddress()) {
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address_), sizeof address_);
        ::listen(listener_, backlog.size);
        socklen_t n = sizeof address_;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address_), &n);
        port_ = std::to_string(ntohs(address_.sin_port));
    }

    static std::string Read(PeerSocket s, int requestBytes) {
        std::string request;
        char chunk[2048];
        while (static_cast<int>(request.size()) < requestBytes) {
            const int got = static_cast<int>(::recv(s, chunk, sizeof chunk, 0));
            if (got <= 0) break;
            request.append(chunk, static_cast<size_t>(got));
        }
        return request;
    }

    // A client that has gone away must not end the test program.
    static void SendAll(PeerSocket s, const std::string& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const int n = static_cast<int>(::send(
                s, bytes.data() + sent, static_cast<int>(bytes.size() - sent), kPeerSendFlags));
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
    }

    void ServeOne(int requestBytes, const std::vector<PeerStep>& script) {
        PeerSocket s = ::accept(listener_, nullptr, nullptr);
        request_ = Read(s, requestBytes);
        for (const PeerStep& step : script) {
            switch (step.kind) {
                case PeerStep::Send:
                    ::send(s, step.bytes.data(), static_cast<int>(step.bytes.size()),
                           kPeerSendFlags);
                    break;
                case PeerStep::Pause:
                    std::this_thread::sleep_for(std::chrono::milliseconds(step.ms));
                    break;
                case PeerStep::Close:
                    ClosePeerSocket(s);
                    return;
            }
        }
        char chunk[2048];
        while (::recv(s, chunk, sizeof chunk, 0) > 0) {
        }
        ClosePeerSocket(s);
    }

    void ServeEvery(int requestBytes) {
        for (;;) {
            PeerSocket s = ::accept(listener_, nullptr, nullptr);
            if (stopping_) {
                ClosePeerSocket(s);
                return;
            }
#ifdef _WIN32
            if (s == INVALID_SOCKET) continue;
#else
            if (s < 0) continue;
#endif
            const std::string request = Read(s, requestBytes);
            std::string answer;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (shape_) answer = shape_(request);
            }
            SendAll(s, answer);
            ClosePeerSocket(s);
        }
    }

#ifndef _WIN32
    // Linux tells how many connections wait in a listener's accept queue
    // (tcpi_unacked) and how many it takes (tcpi_sacked); beyond that it
    // drops every SYN.
    bool QueueFull() const {
        tcp_info info{};
        socklen_t size = sizeof info;
        return ::getsockopt(listener_, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 &&
               info.tcpi_unacked > info.tcpi_sacked;
    }
#endif

    // One non-blocking connect of its own, kept open until the host goes;
    // true when it was taken within 300 ms.
    bool ConnectOnce() {
        PeerSocket s = ::socket(AF_INET, SOCK_STREAM, 0);
        fillers_.push_back(s);
        const sockaddr* a = reinterpret_cast<const sockaddr*>(&address_);
#ifdef _WIN32
        u_long on = 1;
        ioctlsocket(s, FIONBIO, &on);
        if (::connect(s, a, sizeof address_) == 0) return true;
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(s, &writable);
        timeval wait{0, 300000};
        return select(0, nullptr, &writable, nullptr, &wait) > 0;
#else
        ::fcntl(s, F_SETFL, ::fcntl(s, F_GETFL, 0) | O_NONBLOCK);
        if (::connect(s, a, sizeof address_) == 0) return true;
        pollfd entry{s, POLLOUT, 0};
        return ::poll(&entry, 1, 300) > 0;
#endif
    }

    PeerSocket listener_;
    sockaddr_in address_;
    std::string port_;
    std::string request_;
    std::vector<PeerSocket> fillers_;
    bool full_ = false;
    bool everyConnection_ = false;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    Shaper shape_;
    std::thread worker_;
};

}  // namespace poscomm_test

#endif
