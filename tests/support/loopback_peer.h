#ifndef POSCOMM_TESTS_SUPPORT_LOOPBACK_PEER_H
#define POSCOMM_TESTS_SUPPORT_LOOPBACK_PEER_H

// A tiny TCP host on 127.0.0.1 for the connection tests: it accepts one
// connection, reads the request, then plays a script of sends, pauses and a
// close. Without a close in the script it keeps the connection open (silent)
// until the client goes away.

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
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

// A loopback port on which nothing listens: bound by a socket that never
// listens and stays open until the test program ends, so that no other
// program (tests run side by side) can take the port and answer on it.
inline std::string RefusingPort() {
    PeerSocket s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    return std::to_string(ntohs(a.sin_port));
}

class LoopbackPeer {
  public:
    // requestBytes: how many bytes to read before the script starts.
    LoopbackPeer(int requestBytes, std::vector<PeerStep> script)
        : listener(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener, 4);
        socklen_t n = sizeof a;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &n);
        port = std::to_string(ntohs(a.sin_port));
        worker = std::thread(
            [this, requestBytes, script = std::move(script)] { Serve(requestBytes, script); });
    }
    ~LoopbackPeer() {
        if (worker.joinable()) worker.join();
        ClosePeerSocket(listener);
    }
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    const char* Port() const { return port.c_str(); }
    // The request bytes as read; waits for the script to end, so call it
    // after the client has closed.
    const std::string& Request() {
        if (worker.joinable()) worker.join();
        return request;
    }

  private:
    void Serve(int requestBytes, const std::vector<PeerStep>& script) {
        PeerSocket s = ::accept(listener, nullptr, nullptr);
        char chunk[2048];
        while (static_cast<int>(request.size()) < requestBytes) {
            int got = static_cast<int>(::recv(s, chunk, sizeof chunk, 0));
            if (got <= 0) break;
            request.append(chunk, static_cast<size_t>(got));
        }
        for (const PeerStep& step : script) {
            switch (step.kind) {
                case PeerStep::Send:
                    // A client that has gone away must not end the test program.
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
        while (::recv(s, chunk, sizeof chunk, 0) > 0) {
        }
        ClosePeerSocket(s);
    }

    PeerSocket listener;
    std::string port;
    std::string request;
    std::thread worker;
};

}  // namespace poscomm_test

#endif
