#ifndef POSCOMM_FUZZ_LOOPBACK_HOST_H
#define POSCOMM_FUZZ_LOOPBACK_HOST_H

// A host on 127.0.0.1 inside the fuzz program: for every connection it reads
// the 1056-byte request, lets the target shape the answer from it, sends the
// answer and closes, so that the library's whole exchange (connect, send,
// whole-answer read, decipher, frame checks) runs on every fuzz input.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace poscomm_fuzz {

class LoopbackHost {
  public:
    using Shaper = std::function<std::string(const std::string& request)>;

    LoopbackHost() : listener(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener, 16);
        socklen_t n = sizeof a;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &n);
        port = std::to_string(ntohs(a.sin_port));
        worker = std::thread([this] { Serve(); });
        worker.detach();  // lives as long as the fuzz program
    }

    const char* Port() const { return port.c_str(); }
    // The answer for the next connection(s).
    void Answer(Shaper shaper) {
        std::lock_guard<std::mutex> lock(mutex);
        shape = std::move(shaper);
    }

  private:
    void Serve() {
        for (;;) {
            const int s = ::accept(listener, nullptr, nullptr);
            if (s < 0) continue;
            std::string request;
            char chunk[2048];
            while (request.size() < 1056) {
                const ssize_t got = ::recv(s, chunk, sizeof chunk, 0);
                if (got <= 0) break;
                request.append(chunk, static_cast<size_t>(got));
            }
            std::string answer;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (shape) answer = shape(request);
            }
            size_t sent = 0;
            while (sent < answer.size()) {
                const ssize_t n =
                    ::send(s, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
            ::close(s);
        }
    }

    int listener;
    std::string port;
    std::mutex mutex;
    Shaper shape;
    std::thread worker;
};

}  // namespace poscomm_fuzz

#endif
