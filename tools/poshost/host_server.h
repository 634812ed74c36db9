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
// thread, its stack, heap arena and processor.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include "tools/poshost/host_log.h"
#include "tools/poshost/host_simulator.h"
#include "tools/poshost/wire_codec.h"

namespace poshost {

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

    // Accepts until Stop; then waits (bounded) for the open connections.
    void Run();
    void Stop();

private:
    void StartWorker();  // with mutex_ held
    void Work();
    // Until the listener may have a connection, Stop, or a slice has passed.
    void WaitForConnection(int readiness);
    void Serve(int socket, const char* peer);
    bool ReadRequest(int socket, std::string& wire);
    void Deliver(int socket, const std::string& wire, const Outcome& outcome);
    void WaitForClose(int socket, int limitMs);

    HostSimulator& simulator_;
    KeyConfig keys_;
    ServerTiming timing_;
    HostLog& log_;
    int listener_ = -1;  // non-blocking
    int stopSignal_ = -1;  // an eventfd, readable once Stop has been called
    std::string host_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable idle_;
    int threads_ = 0;  // connection threads alive
    int waiting_ = 0;  // of those, the ones in (or on their way to) accept
};

}  // namespace poshost

#endif
