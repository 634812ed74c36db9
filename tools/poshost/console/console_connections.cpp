#include "tools/poshost/console/console_connections.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace poshost {

using Clock = std::chrono::steady_clock;

struct ConsoleHttpServer::Connection {
    int fd = -1;
    Clock::time_point opened;
    std::atomic<bool> headDone{false};
};

namespace {

// The connection that this thread serves; set around its request.
thread_local ConsoleHttpServer::Connection* current = nullptr;
// Set while the accepting thread runs a connection that found the queue full.
thread_local bool refuseHere = false;

constexpr char kBusy[] =
    "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\n"
    "Content-Length: 34\r\nConnection: close\r\n\r\n{\"error\": \"the console is busy\"}\r\n";

std::string AddressText(const sockaddr_storage& address, int& port) {
    char text[INET6_ADDRSTRLEN] = "";
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    return text;
}

// One connection's bytes, read through a small buffer within the deadlines
// and the byte budget.
class ConnectionStream : public httplib::Stream {
  public:
    ConnectionStream(ConsoleHttpServer::Connection& connection, const ConnectionLimits& limits)
        : connection_(connection), limits_(limits) {}

    bool is_readable() const override { return used_ < filled_ || Wait(POLLIN); }
    bool is_writable() const override { return Wait(POLLOUT); }

    ssize_t read(char* ptr, size_t size) override {
        if (used_ == filled_) {
            if (budget_ == 0 || !Wait(POLLIN)) return -1;
            ssize_t got;
            do {
                got = ::recv(connection_.fd, buffer_, std::min(sizeof buffer_, budget_), 0);
            } while (got < 0 && errno == EINTR);
            if (got <= 0) return got;
            budget_ -= static_cast<std::size_t>(got);
            used_ = 0;
            filled_ = static_cast<std::size_t>(got);
        }
        const std::size_t n = std::min(size, filled_ - used_);
        std::copy(buffer_ + used_, buffer_ + used_ + n, ptr);
        used_ += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!Wait(POLLOUT)) return -1;
        ssize_t sent;
        do {
            sent = ::send(connection_.fd, ptr, size, MSG_NOSIGNAL);
        } while (sent < 0 && errno == EINTR);
        return sent;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        port = 0;
        if (::getpeername(connection_.fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            ip = AddressText(address, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        port = 0;
        if (::getsockname(connection_.fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            ip = AddressText(address, port);
    }
    socket_t socket() const override { return connection_.fd; }

  private:
    // Until the head has arrived a read waits only until the head's deadline;
    // after it, each read or write waits up to ioMs.
    bool Wait(short events) const {
        int waitMs = limits_.ioMs;
        if (events == POLLIN && !connection_.headDone) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                connection_.opened + std::chrono::milliseconds(limits_.headMs) - Clock::now());
            if (left.count() <= 0) return false;
            waitMs = static_cast<int>(left.count());
        }
        pollfd watched{connection_.fd, events, 0};
        int ready;
        do {
            ready = ::poll(&watched, 1, waitMs);
        } while (ready < 0 && errno == EINTR);
        return ready > 0;
    }

    ConsoleHttpServer::Connection& connection_;
    const ConnectionLimits& limits_;
    char buffer_[4096];
    std::size_t used_ = 0, filled_ = 0;
    std::size_t budget_ = limits_.requestBytes;
};

// A fixed pool of threads over a bounded queue, newest first: under a flood
// the connection that came last (the one most likely still waited for) is
// served next. A connection that finds the queue full is run on the
// accepting thread, which refuses it at once.
class Workers : public httplib::TaskQueue {
  public:
    Workers(std::size_t threads, std::size_t queued, std::function<void()> crowded)
        : queued_(queued), crowded_(std::move(crowded)) {
        for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Serve(); });
    }

    void enqueue(std::function<void()> fn) override {
        bool crowded;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (jobs_.size() >= queued_) {
                refuseHere = true;
                fn();
                refuseHere = false;
                return;
            }
            jobs_.push_front(std::move(fn));
            // Threads that have not reached their wait yet (at the start, or
            // slow to get back on a loaded machine) are free all the same.
            crowded = jobs_.size() > threads_.size() - busy_;
        }
        ready_.notify_one();
        if (crowded) crowded_();
    }

    void shutdown() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        ready_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }

  private:
    void Serve() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                if (jobs_.empty()) return;  // stopping, and nothing waits
                job = std::move(jobs_.front());
                jobs_.pop_front();
                ++busy_;
            }
            job();
            std::lock_guard<std::mutex> lock(mutex_);
            --busy_;
        }
    }

    const std::size_t queued_;
    std::function<void()> crowded_;
    std::vector<std::thread> threads_;
    std::deque<std::function<void()>> jobs_;
    std::size_t busy_ = 0;  // threads serving a connection
    bool stopping_ = false;
    std::mutex mutex_;
    std::condition_variable ready_;
};

}  // namespace

ConsoleHttpServer::ConsoleHttpServer(const ConnectionLimits& limits) : limits_(limits) {
    new_task_queue = [this] {
        return new Workers(limits_.threads, limits_.queued, [this] { CutOldestHead(); });
    };
    set_keep_alive_max_count(1);
}

ConsoleHttpServer::~ConsoleHttpServer() = default;

void ConsoleHttpServer::HeadArrived() {
    if (current) current->headDone = true;
}

void ConsoleHttpServer::CutAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Connection* connection : open_) ::shutdown(connection->fd, SHUT_RDWR);
}

void ConsoleHttpServer::SetBacklog(int connections) {
    ::listen(svr_sock_, connections);
}

void ConsoleHttpServer::CutOldestHead() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Connection* connection : open_) {
        if (connection->headDone) continue;
        // Its thread sees the end of the connection at once and takes the
        // next one waiting.
        ::shutdown(connection->fd, SHUT_RDWR);
        connection->headDone = true;  // cut once
        return;
    }
}

bool ConsoleHttpServer::process_and_close_socket(socket_t sock) {
    if (refuseHere) {
        ::send(sock, kBusy, sizeof kBusy - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return false;
    }
    Connection connection;
    connection.fd = sock;
    connection.opened = Clock::now();
    std::list<Connection*>::iterator entry;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        entry = open_.insert(open_.end(), &connection);
    }
    bool served;
    {
        ConnectionStream stream(connection, limits_);
        current = &connection;
        bool closed = false;
        served = process_request(stream, true, closed, nullptr);
        current = nullptr;
    }
    {
        // Out of the list before its descriptor goes, so that a cut never
        // reaches another connection that reuses the number.
        std::lock_guard<std::mutex> lock(mutex_);
        open_.erase(entry);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return served;
}

}  // namespace poshost
