#ifndef POSHOST_CONSOLE_CONSOLE_CONNECTIONS_H
#define POSHOST_CONSOLE_CONSOLE_CONNECTIONS_H

// The console's connections: an HTTP server (cpp-httplib) whose connections
// cannot starve it. Each connection serves one request. Its request line and
// headers must arrive within a deadline, and the whole request within a byte
// budget, however slowly it comes. A fixed pool of threads serves them, with
// a bounded queue in front (newest first); a connection beyond the queue gets
// 503 at once and is closed, so descriptors stay bounded too. When every
// thread is taken and another connection waits, the oldest connection that
// is still sending its headers is cut, so that slow clients hold no more
// than their share and a prompt request is always answered.

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <list>
#include <mutex>

namespace poshost {

struct ConnectionLimits {
    std::size_t threads = 16;  // connections served at once
    std::size_t queued = 32;   // connections waiting for a thread
    int headMs = 5000;         // for the request line and headers, once a thread takes it
    int ioMs = 5000;           // for each later read or write
    std::size_t requestBytes = 80 * 1024;  // the whole request: head and body
};

class ConsoleHttpServer : public httplib::Server {
  public:
    explicit ConsoleHttpServer(const ConnectionLimits& limits);
    ~ConsoleHttpServer() override;

    // From a handler: the request's head has arrived, so that its connection
    // is no longer cut at the head's deadline or for a waiting one.
    static void HeadArrived();
    // Cuts every open connection (when the console stops).
    void CutAll();
    // After the bind: lets the kernel hold this many connections for the
    // accepting thread (the library's five drop a burst's handshakes, which
    // then wait a second for their retry).
    void SetBacklog(int connections);

    struct Connection;

  private:
    bool process_and_close_socket(socket_t sock) override;
    void CutOldestHead();

    ConnectionLimits limits_;
    std::mutex mutex_;
    std::list<Connection*> open_;  // oldest first
};

}  // namespace poshost

#endif
