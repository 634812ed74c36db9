#include "tools/poshost/server/host_server.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>

#include "tools/poshost/books/book_store.h"
#include "tools/poshost/rules/truncated_answer.h"
#include "tools/poshost/server/escaped_text.h"
#include "tools/poshost/wire/secure_wipe.h"

namespace poshost {
namespace {

using Clock = std::chrono::steady_clock;

// Threads kept waiting in accept; more start whenever none is left waiting.
constexpr int kIdleWorkers = 64;
// Longest a wait for a connection or a blocking read lasts before it looks at
// Stop and its deadline.
constexpr int kWaitSliceMs = 200;

// A blocking receive gives up after ms with EAGAIN.
void SetReceiveLimit(int socket, int ms) {
    timeval limit{};
    limit.tv_sec = ms / 1000;
    limit.tv_usec = (ms % 1000) * 1000;
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}

bool WouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

// A worker's own epoll instance: the listener as an exclusive waiter (one
// connection wakes one idle worker, the first one registered) and the stop
// signal, which wakes every worker. -1 when the instance cannot be made.
int OpenReadiness(int listener, int stopSignal) {
    const int readiness = ::epoll_create1(EPOLL_CLOEXEC);
    if (readiness < 0) return -1;
    epoll_event stop{};
    stop.events = EPOLLIN;
    stop.data.fd = stopSignal;
    epoll_event connection{};
    connection.events = EPOLLIN | EPOLLEXCLUSIVE;
    connection.data.fd = listener;
    if ((stopSignal >= 0 && ::epoll_ctl(readiness, EPOLL_CTL_ADD, stopSignal, &stop) != 0) ||
        ::epoll_ctl(readiness, EPOLL_CTL_ADD, listener, &connection) != 0) {
        ::close(readiness);
        return -1;
    }
    return readiness;
}

int MillisLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

bool SendAll(int socket, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t sent = ::send(socket, bytes, count, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        bytes += sent;
        count -= static_cast<std::size_t>(sent);
    }
    return true;
}

// A connection's socket and received bytes: wiped and closed on every way
// out of Serve, an exception too.
struct Connection {
    explicit Connection(int s) : socket(s) {}
    ~Connection() {
        SecureWipe(&wire[0], wire.size());
        ::close(socket);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    int socket;
    std::string wire;
};

// How the request was answered, for the books: the summary's part behind
// the arrow.
std::string ResultOf(const std::string& summary) {
    const auto arrow = summary.find(" -> ");
    return arrow == std::string::npos ? "no answer" : summary.substr(arrow + 4);
}

}  // namespace

HostServer::HostServer(HostSimulator& simulator, const KeyConfig& keys, const ServerTiming& timing,
                       HostLog& log)
    : simulator_(simulator), keys_(keys), timing_(timing), log_(log) {}

HostServer::~HostServer() {
    if (listener_ >= 0) ::close(listener_);
    if (stopSignal_ >= 0) ::close(stopSignal_);
}

bool HostServer::Listen(const std::string& address, std::string& error) {
    const auto colon = address.rfind(':');
    if (colon == std::string::npos) {
        error = "listen address must be HOST:PORT: " + address;
        return false;
    }
    host_ = address.substr(0, colon);
    const std::string port = address.substr(colon + 1);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host_.empty() ? nullptr : host_.c_str(), port.c_str(), &hints, &found) != 0 ||
        !found) {
        error = "cannot resolve " + address;
        return false;
    }
    listener_ = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // Every accepted connection inherits these two, without a call of its own:
    // answers go out at once, and a blocking read looks at Stop and its
    // deadline every slice.
    ::setsockopt(listener_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    SetReceiveLimit(listener_, kWaitSliceMs);
    const bool bound = listener_ >= 0 &&
                       ::bind(listener_, found->ai_addr, found->ai_addrlen) == 0 &&
                       ::listen(listener_, 1024) == 0;
    ::freeaddrinfo(found);
    if (!bound) {
        error = "cannot listen on " + address + ": " + std::strerror(errno);
        return false;
    }
    sockaddr_in local{};
    socklen_t length = sizeof local;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&local), &length);
    port_ = ntohs(local.sin_port);
    if (stopSignal_ < 0) stopSignal_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text);
    host_ = text;
    return true;
}

std::string HostServer::BoundAddress() const {
    return host_ + ":" + std::to_string(port_);
}

void HostServer::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    idle_.notify_all();
    stopped_.notify_all();
    // Wakes every waiting worker at once (the signal stays readable); their
    // wait slice is the fallback.
    if (stopSignal_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(stopSignal_, &one, sizeof one);
    }
}

void HostServer::StartWorker() {
    ReapLocked();
    ++threads_;
    ++waiting_;
    try {
        std::thread worker(&HostServer::Work, this);
        const std::thread::id id = worker.get_id();
        workers_.emplace(id, std::move(worker));
    } catch (const std::system_error&) {
        --threads_;
        --waiting_;
    }
}

// A retired thread has given up the mutex for good before it is listed, so
// joining it here (with the mutex held) waits only for it to return.
void HostServer::ReapLocked() {
    for (const std::thread::id id : retired_) {
        auto found = workers_.find(id);
        if (found == workers_.end()) continue;
        found->second.join();
        workers_.erase(found);
    }
    retired_.clear();
}

void HostServer::Pause(int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    stopped_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
}

void HostServer::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (int i = 0; i < kIdleWorkers; ++i) StartWorker();
    idle_.wait(lock, [this] { return stopping_.load(); });
    // Every wait of a connection ends at Stop (pauses, silences and reads
    // look at it), so the threads end soon; all of them are joined before
    // the server can go.
    idle_.wait(lock, [this] { return threads_ == 0; });
    ReapLocked();
    for (auto& worker : workers_) worker.second.join();
    workers_.clear();
}

void HostServer::WaitForConnection(int readiness) {
    if (readiness >= 0) {
        epoll_event events[2];
        // The stop signal wakes the wait, so an idle worker needs no slice.
        ::epoll_wait(readiness, events, 2, stopSignal_ >= 0 ? -1 : kWaitSliceMs);
        return;
    }
    // Without an epoll instance of its own the worker waits with all others.
    pollfd waits[2] = {{listener_, POLLIN, 0}, {stopSignal_, POLLIN, 0}};
    ::poll(waits, stopSignal_ >= 0 ? 2 : 1, kWaitSliceMs);
}

void HostServer::Work() {
    const int readiness = OpenReadiness(listener_, stopSignal_);
    std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
    for (;;) {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        // The accepted socket blocks (it does not inherit the listener's flag).
        const int socket = stopping_ ? -1
                                     : ::accept4(listener_, reinterpret_cast<sockaddr*>(&peer),
                                                 &length, SOCK_CLOEXEC);
        if (socket < 0) {
            if (stopping_) break;
            if (WouldBlock(errno) || errno == ECONNABORTED) {
                WaitForConnection(readiness);
            } else {
                // Out of descriptors and the like: give the open connections a moment.
                Pause(10);
            }
            continue;
        }
        lock.lock();
        if (--waiting_ == 0 && !stopping_) StartWorker();
        lock.unlock();
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
        ServeGuarded(socket, text);
        lock.lock();
        if (stopping_ || waiting_ >= kIdleWorkers) {
            if (readiness >= 0) ::close(readiness);
            --threads_;
            retired_.push_back(std::this_thread::get_id());
            idle_.notify_all();
            return;
        }
        ++waiting_;
        lock.unlock();
    }
    if (readiness >= 0) ::close(readiness);
    lock.lock();
    --waiting_;
    --threads_;
    retired_.push_back(std::this_thread::get_id());
    idle_.notify_all();
}

void HostServer::ServeGuarded(int socket, const char* peer) {
    // Nothing a request holds may end the host: an exception ends this one
    // connection (Serve's guard closes it), and the host goes on.
    try {
        Serve(socket, peer);
        return;
    } catch (const std::exception& e) {
        ++connectionFaults_;
        log_.Write(std::string("peer=") + peer +
                   " connection ended by an error: " + EscapedText(e.what()));
    } catch (...) {
        ++connectionFaults_;
        log_.Write(std::string("peer=") + peer + " connection ended by an unknown error");
    }
}

bool HostServer::ReadRequest(int socket, std::string& wire) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timing_.readLimitMs);
    char buffer[kWireCapacity];
    // Reads wake up to look at their deadline without a poll before each one
    // (the slice comes with the connection, from the listener).
    int limit = kWaitSliceMs;
    for (;;) {
        const std::size_t expected = ExpectedRequestLength(wire);
        if (expected != 0 && wire.size() >= expected) {
            wire.resize(expected);
            return true;
        }
        const int left = MillisLeft(deadline);
        if (left == 0 || stopping_) return false;
        if (left < limit) {
            limit = left;
            SetReceiveLimit(socket, limit);
        }
        const std::size_t room = kWireCapacity - wire.size();
        if (room == 0) return false;
        const ssize_t got = ::recv(socket, buffer, room, 0);
        if (got < 0 && WouldBlock(errno)) continue;
        if (got <= 0) return false;
        wire.append(buffer, static_cast<std::size_t>(got));
    }
}

bool HostServer::WaitForClose(int socket, int limitMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    char buffer[256];
    while (!stopping_ && MillisLeft(deadline) > 0) {
        pollfd waiting{socket, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, 200);
        if (ready <= 0) continue;
        if (::recv(socket, buffer, sizeof buffer, 0) <= 0) return true;  // the terminal gave up
    }
    return false;
}

bool HostServer::Deliver(int socket, const std::string& wire, const Outcome& outcome) {
    switch (outcome.fault) {
        case Fault::Silence:
            return WaitForClose(socket, timing_.silenceMs);
        case Fault::Close:
            return true;
        case Fault::Delay:
            Pause(outcome.delayMs >= 0 ? outcome.delayMs : timing_.delayMs);
            SendAll(socket, wire.data(), wire.size());
            return true;
        case Fault::Truncate:  // the wire is already cut (TruncatedAnswer)
            SendAll(socket, wire.data(), wire.size());
            return true;
        case Fault::Split: {
            const std::size_t first = wire.size() / 2;
            SendAll(socket, wire.data(), first);
            Pause(outcome.delayMs >= 0 ? outcome.delayMs : timing_.splitGapMs);
            SendAll(socket, wire.data() + first, wire.size() - first);
            return true;
        }
        case Fault::None:
        case Fault::BadLrc:
            SendAll(socket, wire.data(), wire.size());
            return true;
    }
    return true;
}

void HostServer::Serve(int socket, const char* address) {
    Connection connection(socket);
    const std::string peer = address;
    std::string& wire = connection.wire;
    RequestRecord record;
    record.at = UtcTimestamp();
    record.peer = peer;
    // The console's record of the request's fields, only while one watches.
    std::optional<FieldTrace> trace;
    if (feed_) trace.emplace();
    if (!ReadRequest(socket, wire)) {
        log_.Write("peer=" + peer + " incomplete request (" + std::to_string(wire.size()) +
                   " bytes), closed");
        if (feed_ && !wire.empty())
            feed_->Finish(
                feed_->Publish(UnreadableRecord(
                    "", peer, "incomplete request (" + std::to_string(wire.size()) + " bytes)")),
                0);
        return;
    }
    const auto started = Clock::now();
    if (books_) record.id = books_->NextRequestId();
    DecodedRequest request = DecodeRequest(wire, peer, keys_);
    if (!request.ok) {
        const std::string text =
            request.mode + " request not deciphered: " + EscapedText(request.error) + ", closed";
        log_.Write("peer=" + peer + " " + text);
        if (books_) {
            record.message = "undeciphered";
            record.summary = text;
            record.result = "closed";
            books_->Store(record, nullptr, false);
        }
        if (feed_)
            feed_->Finish(feed_->Publish(UnreadableRecord(request.mode, peer,
                                                          "not deciphered: " + request.error)),
                          0);
        return;
    }
    record.mode = request.mode;
    HandledRequest handled =
        simulator_.Handle(request.message, request.mode, books_ ? &record : nullptr);
    std::string error;
    std::string answer;
    if (!handled.answer.empty())
        answer =
            EncodeAnswer(handled.answer, request, handled.outcome.fault == Fault::BadLrc, error);
    if (!answer.empty() && handled.outcome.fault == Fault::Truncate)
        answer = TruncatedAnswer(answer, request);
    std::string line = handled.summary;
    if (handled.outcome.fault != Fault::None)
        line += std::string(" fault=") + FaultName(handled.outcome.fault);
    if (!handled.outcome.rule.empty()) line += " rule=\"" + handled.outcome.rule + "\"";
    if (answer.empty()) line += " (no answer: " + (error.empty() ? "none made" : error) + ")";
    if (books_ && !handled.recorded) {
        record.message = handled.message;
        record.summary = handled.summary;
        record.result = ResultOf(line);
        books_->Store(record, nullptr, false);
    }
    log_.Write("peer=" + peer + " " + line);
    const uint64_t published = feed_ ? feed_->Publish(RecordOf(handled, request, *trace, peer)) : 0;
    const bool terminalEnded = answer.empty() || Deliver(socket, answer, handled.outcome);
    if (feed_) {
        const auto taken =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
        if (terminalEnded)
            feed_->Finish(published, taken.count());
        else  // the host ended the silence: the terminal saw the connection close
            feed_->Finish(published, taken.count(), "no answer: held for --silence-ms, then closed",
                          "115");
    }
    SecureWipe(&handled.answer[0], handled.answer.size());
    SecureWipe(&answer[0], answer.size());
}

}  // namespace poshost
