#ifndef POSHOST_HOST_SERVER_H
#define POSHOST_HOST_SERVER_H

// The host's TCP side: a listening socket, a pool of connection threads that
// each wait for it to have a connection, one request and one answer per
// connection, and the network faults. A connection keeps its thread for as
// long as it lasts (a silent or delayed answer too); whenever no thread is
// left waiting one more is started, and threads beyond the idle pool retire
// after their connection, so a held connection never keeps the others waiting.
// A new connection wakes the earliest-started of the idle threads (not the one
// idle longest), so a lightly loaded host keeps serving on the same warm
// thread, its stack, heap arena and processor. Whatever a request holds,
// it cannot end the host: an exception in a connection ends that connection
// only (counted and logged). Stop ends every wait and pause at once, and Run
// joins every connection thread before it returns.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "tools/poshost/server/host_log.h"
#include "tools/poshost/server/host_simulator.h"
#include "tools/poshost/server/transaction_feed.h"
#include "tools/poshost/wire/wire_codec.h"

namespace poshost {

class BookStore;

struct ServerTiming {
    int readLimitMs = 10000;  // the whole request must be in by then
    int delayMs = 2000;       // Fault::Delay, unless the outcome names its own
    int splitGapMs = 300;     // pause between the two segments of Fault::Split
    int silenceMs = 120000;   // Fault::Silence holds the connection this long at most
};

class HostServer {
  public:
    HostServer(HostSimulator& simulator, const KeyConfig& keys, const ServerTiming& timing,
               HostLog& log);
    ~HostServer();

    // address "host:port"; port 0 picks a free one. False with a reason.
    bool Listen(const std::string& address, std::string& error);
    std::string BoundAddress() const;  // "127.0.0.1:PORT"
    int Port() const { return port_; }

    // Every request goes into these books (none: no journal of requests).
    void SetBooks(BookStore* books) { books_ = books; }

    // Accepts until Stop; then ends every connection's wait and joins every
    // connection thread.
    // Every request is also published there (the console); before Run.
    void SetFeed(TransactionFeed* feed) { feed_ = feed; }

    void Run();
    void Stop();

    // Connections ended by an exception so far.
    uint64_t ConnectionFaults() const { return connectionFaults_.load(); }

  private:
    void StartWorker();  // with mutex_ held
    void ReapLocked();   // joins the threads that have retired
    void Pause(int ms);  // ends early at Stop
    void ServeGuarded(int socket, const char* peer);
    void Work();
    // Until the listener may have a connection, Stop, or a slice has passed.
    void WaitForConnection(int readiness);
    void Serve(int socket, const char* peer);
    bool ReadRequest(int socket, std::string& wire);
    // False when a silent connection was ended by the host's limit rather
    // than by the terminal.
    bool Deliver(int socket, const std::string& wire, const Outcome& outcome);
    bool WaitForClose(int socket, int limitMs);  // true: the terminal closed

    HostSimulator& simulator_;
    KeyConfig keys_;
    ServerTiming timing_;
    HostLog& log_;
    BookStore* books_ = nullptr;
    TransactionFeed* feed_ = nullptr;
    int listener_ = -1;    // non-blocking
    int stopSignal_ = -1;  // an eventfd, readable once Stop has been called
    std::string host_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable idle_;
    std::condition_variable stopped_;  // wakes the pauses at Stop
    int threads_ = 0;                  // connection threads alive
    int waiting_ = 0;                  // of those, the ones in (or on their way to) accept
    std::unordered_map<std::thread::id, std::thread> workers_;
    std::vector<std::thread::id> retired_;  // ended, still to be joined
    std::atomic<uint64_t> connectionFaults_{0};
};

}  // namespace poshost

#endif
