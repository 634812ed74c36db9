#ifndef POSCOMM_TESTS_SUPPORT_SILENT_HOST_H
#define POSCOMM_TESTS_SUPPORT_SILENT_HOST_H

// A host that drops connection requests: a listener on 127.0.0.1 whose accept
// queue is full. It never accepts, so the system drops every further SYN and
// a connect to it neither succeeds nor fails until its own limit runs out, as
// with a host behind a firewall that drops packets. The queue is filled by
// connects of our own, which stay open until the object goes away.

#include <string>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace poscomm_test {

class SilentHost {
  public:
    SilentHost() : listener(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener, 0);
        socklen_t n = sizeof a;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &n);
        port = std::to_string(ntohs(a.sin_port));
        // Connect until one connect stays pending: the queue is full then.
        for (int i = 0; i < 64 && !full; ++i) full = !ConnectOnce(a);
    }
    ~SilentHost() {
        for (Socket s : fillers) Close(s);
        Close(listener);
    }
    SilentHost(const SilentHost&) = delete;
    SilentHost& operator=(const SilentHost&) = delete;

    const char* Port() const { return port.c_str(); }
    // False when the queue could not be filled (the tests cannot run then).
    bool Silent() const { return full; }

  private:
#ifdef _WIN32
    using Socket = SOCKET;
    static void Close(Socket s) {
        closesocket(s);
    }
#else
    using Socket = int;
    static void Close(Socket s) {
        ::close(s);
    }
#endif

    // One non-blocking connect; true when it was taken within 300 ms.
    bool ConnectOnce(const sockaddr_in& a) {
        Socket s = ::socket(AF_INET, SOCK_STREAM, 0);
        fillers.push_back(s);
#ifdef _WIN32
        u_long on = 1;
        ioctlsocket(s, FIONBIO, &on);
        if (::connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) return true;
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(s, &writable);
        timeval wait{0, 300000};
        return select(0, nullptr, &writable, nullptr, &wait) > 0;
#else
        ::fcntl(s, F_SETFL, ::fcntl(s, F_GETFL, 0) | O_NONBLOCK);
        if (::connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) return true;
        pollfd entry{s, POLLOUT, 0};
        return ::poll(&entry, 1, 300) > 0;
#endif
    }

    Socket listener;
    std::vector<Socket> fillers;
    std::string port;
    bool full = false;
};

}  // namespace poscomm_test

#endif
