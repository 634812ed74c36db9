#include "poscomm/net/host_connection.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "poscomm/api/poscomm.h"
#include "poscomm/framing/frame_header.h"
#include "poscomm/net/socket_layer.h"
#include "poscomm/util/wire_sizes.h"

#ifdef _WIN32
// winsock2.h comes before windows.h, which would bring the old winsock.h.
#include <winsock2.h>
// (a comment between them keeps the order when includes are sorted)
#include <windows.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace poscomm {

namespace {

#ifdef _WIN32
using NativeSocket = SOCKET;
constexpr int kSendFlags = 0;
void CloseNative(NativeSocket s) {
    closesocket(s);
}
#else
using NativeSocket = int;
// A host that has gone away must not end the caller's process with SIGPIPE.
constexpr int kSendFlags = MSG_NOSIGNAL;
void CloseNative(NativeSocket s) {
    ::close(s);
}
#endif

using Clock = std::chrono::steady_clock;

// Rounded up, so that a wait never ends before its deadline.
int MillisecondsLeft(Clock::time_point deadline) {
    // With 0.4 ms left this gives 1, not 0.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    // A passed deadline must give 0, because poll takes a negative time-out as a wait without
    // limit.
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits until the socket can be written (forWrite) or read. >0 ready,
// 0 time-out, <0 error; timeoutMs -1 waits without limit.
int WaitReady(NativeSocket s, bool forWrite, int timeoutMs) {
#ifdef _WIN32
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    // The wait is split into seconds and microseconds: 1500 ms becomes 1 s and 500000 us.
    timeval wait{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    // Winsock ignores the first argument. A null time-out pointer makes select wait without limit.
    return select(0, forWrite ? nullptr : &set, forWrite ? &set : nullptr, nullptr,
                  timeoutMs < 0 ? nullptr : &wait);
#else
    // poll, unlike select, takes any descriptor number.
    pollfd entry{s, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0};
    // Fixed before the loop, so a wait restarted after a signal gets only the time that is left.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        // An error or a hang-up also makes poll return above 0, so "ready" does not promise
        // success; the send or recv that follows reports the failure.
        int r = ::poll(&entry, 1, timeoutMs < 0 ? -1 : MillisecondsLeft(deadline));
        if (r >= 0 || errno != EINTR) return r;
    }
#endif
}

// Bytes still wanted for an answer of which `count` bytes are in.
int ExpectedLength(const unsigned char* bytes, int count, int size, AnswerLength expected) {
    if (expected == AnswerLength::CipherFrame)
        return size < kCipherFrameSize ? size : kCipherFrameSize;
    constexpr int kHeader = kFramePayloadOffset;  // STX, "SS", four digits
    if (count < kHeader) return size < kHeader ? size : kHeader;
    int length = 0;
    if (!ReadFrameLength(reinterpret_cast<const char*>(bytes), length))
        return count;  // no length to wait for
    if (length < count) return count;
    return length < size ? length : size;
}

// How one connect attempt ended, and for Refused, TimedOut, Failed and
// NoSocket the socket layer's error code (0 when the attempt's own limit ran
// out).
enum class ConnectOutcome {
    Connected,
    AlreadyConnected,
    NoPort,
    NoSocket,
    Refused,
    TimedOut,
    Failed,
};

struct ConnectAttempt {
    ConnectOutcome outcome;
    int error;
};

// The outcome in the trace's words.
const char* ConnectOutcomeText(ConnectOutcome outcome) {
    switch (outcome) {
        case ConnectOutcome::Connected:
            return "connected";
        case ConnectOutcome::AlreadyConnected:
            return "already connected";
        case ConnectOutcome::NoPort:
            return "no such port";
        case ConnectOutcome::NoSocket:
            return "no socket";
        case ConnectOutcome::Refused:
            return "refused";
        case ConnectOutcome::TimedOut:
            return "timed out";
        case ConnectOutcome::Failed:
            break;
    }
    return "failed";
}

// Has to be called straight after the failed call, since a later one may overwrite the code.
int LastError() {
#ifdef _WIN32
    return WSAGetLastError();
#else
    return errno;
#endif
}

// Sorts out the two causes that have an outcome of their own; the system's code is kept beside the
// outcome for the trace.
ConnectAttempt FailedWith(int error) {
#ifdef _WIN32
    if (error == WSAECONNREFUSED) return {ConnectOutcome::Refused, error};
    if (error == WSAETIMEDOUT) return {ConnectOutcome::TimedOut, error};
#else
    if (error == ECONNREFUSED) return {ConnectOutcome::Refused, error};
    if (error == ETIMEDOUT) return {ConnectOutcome::TimedOut, error};
#endif
    return {ConnectOutcome::Failed, error};
}

// The error a connect in progress ended with (0: it connected).
int PendingError(NativeSocket s) {
    // Reading SO_ERROR also clears it, so the value is fetched once per attempt and passed on.
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0)
        return LastError();
    return error;
}

struct EarlyBytes {
    const char* data;
    int count;
};

// Connects without blocking and waits for at most limitMs (-1: no limit of
// our own) for the outcome. Once the socket layer has taken the connect,
// `work` runs (it may have nothing left to do), and only then the wait
// begins. On Windows the socket is blocking
// again afterwards; elsewhere it stays non-blocking for the whole exchange,
// and while the connect is in progress the first bytes to send (`early`, may
// be null) are offered at once: where the socket takes any, the connection is
// up and no wait for it is needed; `earlySent` tells how many went.
template <typename Work>
ConnectAttempt ConnectWithin(NativeSocket s, const sockaddr_in& address, int limitMs, Work& work,
                             EarlyBytes early, int& earlySent) {
    earlySent = 0;
    const auto* target = reinterpret_cast<const sockaddr*>(&address);
#ifdef _WIN32
    (void)early;  // sent by Send, after the wait
    u_long nonBlocking = 1;
    if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0) return FailedWith(LastError());
    ConnectAttempt attempt{ConnectOutcome::Connected, 0};
    if (::connect(s, target, sizeof address) != 0) {
        const int error = LastError();
        if (error != WSAEWOULDBLOCK) {
            attempt = FailedWith(error);
        } else {
            if (!work.Run()) early = EarlyBytes{nullptr, 0};
            // Windows reports a failed connect in the exception set.
            fd_set writable, failed;
            FD_ZERO(&writable);
            FD_ZERO(&failed);
            FD_SET(s, &writable);
            FD_SET(s, &failed);
            timeval wait{limitMs / 1000, (limitMs % 1000) * 1000};
            const int ready = select(0, nullptr, &writable, &failed, limitMs < 0 ? nullptr : &wait);
            if (ready == 0) {
                attempt = {ConnectOutcome::TimedOut, 0};
            } else if (ready < 0) {
                attempt = FailedWith(LastError());
            } else {
                const int pending = PendingError(s);
                if (pending != 0 || FD_ISSET(s, &failed))
                    attempt = FailedWith(pending != 0 ? pending : WSAECONNREFUSED);
            }
        }
    }
    u_long blocking = 0;
    ioctlsocket(s, FIONBIO, &blocking);
    if (attempt.outcome == ConnectOutcome::Connected) work.Run();  // Send refuses should it fail
    return attempt;
#else
    // The socket was made non-blocking (SOCK_NONBLOCK) and stays so.
    ConnectAttempt attempt{ConnectOutcome::Connected, 0};
    if (::connect(s, target, sizeof address) != 0) {
        if (errno != EINPROGRESS) return FailedWith(errno);
        if (!work.Run()) early = EarlyBytes{nullptr, 0};
        if (early.count > 0) {
            // A send on a connection not yet up takes nothing and would block;
            // one that failed tells why, as the connect's pending error would.
            const auto sent =
                ::send(s, early.data, static_cast<size_t>(early.count), kSendFlags | MSG_DONTWAIT);
            if (sent > 0) {
                earlySent = static_cast<int>(sent);
                return attempt;
            }
            if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                const int error = errno;
                const int pending = PendingError(s);
                return FailedWith(pending != 0 ? pending : error == EPIPE ? ECONNREFUSED : error);
            }
        }
        {
            pollfd entry{s, POLLOUT, 0};
            const auto deadline =
                Clock::now() + std::chrono::milliseconds(limitMs < 0 ? 0 : limitMs);
            int ready;
            do {
                ready = ::poll(&entry, 1, limitMs < 0 ? -1 : MillisecondsLeft(deadline));
            } while (ready < 0 && errno == EINTR);
            if (ready == 0) {
                attempt = {ConnectOutcome::TimedOut, 0};
            } else if (ready < 0) {
                attempt = FailedWith(errno);
            } else if ((entry.revents & (POLLERR | POLLHUP)) != 0) {
                // Writable alone means connected; an error or a hang-up says why not.
                const int pending = PendingError(s);
                attempt = FailedWith(pending != 0 ? pending : ECONNREFUSED);
            }
        }
    } else {
        work.Run();  // Send refuses to send should it fail
    }
    return attempt;
#endif
}

}  // namespace

HostConnection::HostConnection() : socket(kClosed) {}

void HostConnection::SendOnConnect(const void* data, int count) {
    firstBytes = static_cast<const char*>(data);
    firstCount = data != nullptr && count > 0 ? count : 0;
    firstSent = 0;
}

void HostConnection::WhileConnecting(bool (*work)(void* context), void* context) {
    pending = PendingWork{work, context, true};
}

HostConnection::~HostConnection() {
    // Only an object that is still connected pays the 10 ms pause; after an explicit Close nothing
    // happens here.
    if (IsConnected()) {
        Close();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

Failure HostConnection::Connect(const char* host, const char* port, int family, int type,
                                int limitMs) {
    // Every way out: the error code kept, the outcome in words.
    const auto ended = [this](ConnectAttempt attempt) -> Failure {
        connectError = attempt.error;
        if (attempt.outcome == ConnectOutcome::Connected) return {};
        return {QEL_RESULT_NO_CONNECTION, ConnectOutcomeText(attempt.outcome)};
    };
    if (IsConnected()) return ended({ConnectOutcome::AlreadyConnected, 0});
#ifdef _WIN32
    NativeSocket s = ::socket(family, type, 0);
#else
    NativeSocket s = ::socket(family, type | SOCK_NONBLOCK, 0);
#endif
    if (static_cast<std::intptr_t>(s) == kClosed)
        return ended({ConnectOutcome::NoSocket, LastError()});

    sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = static_cast<decltype(address.sin_family)>(family);
    if (host != nullptr && host[0] != '\0') address.sin_addr.s_addr = htonl(ResolveAddress(host));
    const std::uint16_t number = ResolvePort(port);
    address.sin_port = htons(number);
    if (number == 0) {
        CloseNative(s);
        return ended({ConnectOutcome::NoPort, 0});
    }
    const ConnectAttempt attempt =
        ConnectWithin(s, address, limitMs, pending, EarlyBytes{firstBytes, firstCount}, firstSent);
    if (attempt.outcome != ConnectOutcome::Connected) {
        CloseNative(s);
        return ended(attempt);
    }
    socket = static_cast<std::intptr_t>(s);
    return ended(attempt);
}

int HostConnection::Send(const void* data, int count, int timeoutMs) {
    if (!IsConnected() || data == nullptr) return 0;
    if (!pending.Run()) return -1;  // the work before the first send failed
    NativeSocket s = static_cast<NativeSocket>(socket);
    const char* bytes = static_cast<const char*>(data);
    int done = 0;
    if (data == firstBytes && count == firstCount) {
        // What the connect sent of them already.
        done = firstSent;
        firstBytes = nullptr;
        firstCount = firstSent = 0;
        if (done == count) return done;
    }
#ifndef _WIN32
    // A request goes out on a fresh connection, whose send buffer has room for
    // it, so a send that does not wait usually takes it all and saves the wait
    // for writability; whatever it leaves goes the waiting way.
    if (count > done) {
        const auto sent =
            ::send(s, bytes + done, static_cast<size_t>(count - done), kSendFlags | MSG_DONTWAIT);
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return done > 0 ? done : -1;
        if (sent > 0) done += static_cast<int>(sent);
        if (done == count) return done;
    }
#endif
    if (WaitReady(s, true, timeoutMs) <= 0) return done;
    auto sent = ::send(s, bytes + done, static_cast<size_t>(count - done), kSendFlags);
    if (sent < 0) return done > 0 ? done : -1;
    return done + static_cast<int>(sent);
}

int HostConnection::Receive(void* buffer, int size, int timeoutMs) {
    if (buffer == nullptr || size <= 0) return 0;
    NativeSocket s = static_cast<NativeSocket>(socket);
#ifdef _WIN32
    if (WaitReady(s, false, timeoutMs) <= 0) return 0;
    auto got = ::recv(s, static_cast<char*>(buffer), static_cast<size_t>(size), 0);
    return got < 1 ? -1 : static_cast<int>(got);
#else
    // The socket does not block: wait until it has data, then read, and wait
    // again for what is left of the time should the read find nothing after all.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        if (WaitReady(s, false, timeoutMs < 0 ? -1 : MillisecondsLeft(deadline)) <= 0) return 0;
        const auto got = ::recv(s, buffer, static_cast<size_t>(size), 0);
        if (got > 0) return static_cast<int>(got);
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return -1;
    }
#endif
}

int HostConnection::ReceiveAnswer(void* buffer, int size, AnswerLength expected,
                                  const ExchangeTiming& timing) {
    if (buffer == nullptr || size <= 0) return 0;
    auto* bytes = static_cast<unsigned char*>(buffer);
    const auto deadline = Clock::now() + std::chrono::milliseconds(timing.answerLimitMs);
    int count = 0;
    for (;;) {
        const int wanted = ExpectedLength(bytes, count, size, expected);
        if (count >= wanted) return count;
        int wait = MillisecondsLeft(deadline);
        if (count > 0 && timing.interByteMs < wait) wait = timing.interByteMs;
        if (wait == 0) return count;
        const int got = Receive(bytes + count, wanted - count, wait);
        if (got == 0) return count;                  // time-out: 0 when nothing came
        if (got < 0) return count > 0 ? count : -1;  // closed or failed
        count += got;
    }
}

void HostConnection::Close() {
    if (!IsConnected()) return;
    // No shutdown first: a close ends the connection both ways, and nothing
    // here is sent after the answer.
    CloseNative(static_cast<NativeSocket>(socket));
    socket = kClosed;
    firstBytes = nullptr;
    firstCount = firstSent = 0;
}

namespace {

// Four decimal parts of 1 to 3 digits, each at most 255 and without a leading
// zero, read without the resolver (which allocates its answer). Other texts,
// including parts with a leading zero, which the resolver reads as octal, go
// to the resolver.
bool ReadPlainDottedAddress(const char* text, std::uint32_t& address) {
    std::uint32_t value = 0;
    for (int part = 0; part < 4; ++part) {
        // Each part but the first must follow a dot, which is stepped over here.
        if (part > 0 && *text++ != '.') return false;
        int digits = 0;
        std::uint32_t number = 0;
        for (; *text >= '0' && *text <= '9'; ++text, ++digits) number = number * 10 + (*text - '0');
        // text now stands behind the digits, so text[-digits] is the part's first one. "0" passes,
        // "010" does not. A long run may wrap number, but its digit count refuses it.
        if (digits == 0 || digits > 3 || number > 255 || (digits > 1 && text[-digits] == '0'))
            return false;
        // The first part ends up highest: parts 1, 2, 3 and 4 give 0x01020304, in host byte order.
        value = (value << 8) | number;
    }
    if (*text != '\0') return false;
    // Written only when the whole text has matched, so a refusal leaves the caller's value alone.
    address = value;
    return true;
}

}  // namespace

std::uint32_t HostConnection::ResolveAddress(const char* host) {
    constexpr std::uint32_t kNoAddress = 0xFFFFFFFFu;
    // All ones is both this address and the mark for failure, so the result cannot tell the two
    // apart.
    if (host == nullptr || std::strcmp(host, "255.255.255.255") == 0) return kNoAddress;
    std::uint32_t plain = 0;
    if (ReadPlainDottedAddress(host, plain)) return plain;
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) return kNoAddress;
    std::uint32_t result = kNoAddress;
    // The first IPv4 entry wins; the others are not tried if a connect to it fails.
    for (addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addr != nullptr) {
            result = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr);
            break;
        }
    }
    // The list can go now because the address was copied out as a number.
    freeaddrinfo(found);
    return result;
}

// Returns the port in host byte order, or 0 for none, which TryConnect turns into NoPort.
std::uint16_t HostConnection::ResolvePort(const char* port) {
    if (port == nullptr || port[0] == '\0') return 0;
    if (port[0] >= '0' && port[0] <= '9') {
        // The leading digits, as the standard conversion reads them. A value
        // above the last port names no port at all: cut to 16 bits it would
        // dial another one.
        constexpr std::uint32_t kLastPort = 65535;
        std::uint32_t value = 0;
        // Reading stops at the first other character, so "8080x" gives 8080.
        for (const char* c = port; *c >= '0' && *c <= '9'; ++c) {
            value = value * 10u + static_cast<std::uint32_t>(*c - '0');
            // Testing after each digit also prevents overflow: value is at most 65535 before the
            // next step and so at most 655359 after it.
            if (value > kLastPort) return 0;
        }
        return static_cast<std::uint16_t>(value);
    }
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    // A text that does not start with a digit is looked up as a service name; only the first entry
    // found is used.
    if (getaddrinfo(nullptr, port, &hints, &found) != 0 || found == nullptr) return 0;
    std::uint16_t result = 0;
    if (found->ai_family == AF_INET && found->ai_addr != nullptr)
        result = ntohs(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_port);
    freeaddrinfo(found);
    return result;
}

Failure ConnectToHost(HostConnection& connection, const char* host, const char* port,
                      const ExchangeTiming& timing, const CallTrace& trace) {
    Failure failure{QEL_RESULT_NO_CONNECTION, {}};
    for (int attempt = 0; attempt < timing.connectAttempts; ++attempt) {
        const auto mark = trace.Mark();
        failure = connection.Connect(host, port, AF_INET, SOCK_STREAM, timing.connectLimitMs);
        if (trace.On()) {
            const long ms = trace.MsSince(mark);
            const char* outcome = failure.Failed() ? failure.text.c_str() : "connected";
            const int error = connection.ConnectError();
            if (error != 0) {
                trace.Line("connect attempt %d of %d: %s after %ld ms (error %d: %s)", attempt + 1,
                           timing.connectAttempts, outcome, ms, error,
                           SocketErrorText(error).c_str());
            } else {
                trace.Line("connect attempt %d of %d: %s after %ld ms", attempt + 1,
                           timing.connectAttempts, outcome, ms);
            }
        }
        if (!failure.Failed()) return failure;
        std::this_thread::sleep_for(std::chrono::milliseconds(timing.attemptPauseMs));
    }
    return failure;
}

}  // namespace poscomm
