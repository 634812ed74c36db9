#ifndef POSCOMM_NET_HOST_CONNECTION_H
#define POSCOMM_NET_HOST_CONNECTION_H

// One TCP connection to the host for one transaction: connect, send the
// request, read the answer, close. Every wait, the connect's too, is bounded
// by a time-out in milliseconds (-1: no limit). The object belongs to one
// call on one thread.

#include <cstdint>

#include "poscomm/net/exchange_timing.h"
#include "poscomm/util/call_trace.h"
#include "poscomm/util/failure.h"

namespace poscomm {

// How the end of an answer is recognised while it is read.
enum class AnswerLength {
    CipherFrame,   // the enciphered 1056-byte frame
    LengthHeader,  // STX "SS" and four digits that count the whole frame
};

class HostConnection {
  public:
    HostConnection();
    HostConnection(const HostConnection&) = delete;
    HostConnection& operator=(const HostConnection&) = delete;
    // Closes a connection that is still open, then pauses 10 ms.
    virtual ~HostConnection();

    bool IsConnected() const { return socket != kClosed; }

    // Family and type as for socket(): the flows pass AF_INET and SOCK_STREAM.
    // The connect does not block: it waits for at most limitMs (-1: as long
    // as the operating system lets it). Nothing failed when connected;
    // otherwise QEL_RESULT_NO_CONNECTION with the outcome in a few words, as
    // the trace shows them: "already connected" (the first connection stays),
    // "no such port" (port 0 or an unknown service name), "no socket",
    // "refused" (nothing listens on the port), "timed out" (no connection
    // within limitMs) or "failed" (any other error of the socket layer). No
    // socket stays open then; ConnectError tells the socket layer's code.
    Failure Connect(const char* host, const char* port, int family, int type,
                    int limitMs = ExchangeTiming{}.connectLimitMs);
    // The socket layer's error code of the last connect that failed with one
    // ("no socket", "refused", "timed out" by the system, "failed"); 0 after
    // a connect that succeeded or failed without one.
    int ConnectError() const { return connectError; }

    // The bytes that the first Send will be given (the request; they must stay
    // in place until then). A connect in progress offers them to the socket at
    // once, and a socket that takes them is connected: the wait for the
    // connection is saved (on a fast network, always). Send then sends what is
    // left of them. The outcome of a connect attempt stays the same.
    void SendOnConnect(const void* data, int count);

    // Work that must come before the first Send and does not need the
    // connection (enciphering the request in place): it runs once, on the
    // first attempt whose connect the socket layer has taken, while the
    // handshake and the host's accept go on, and before the bytes of
    // SendOnConnect are offered; Send runs it where no attempt did. The
    // attempt's wait and outcome stay as they are. Should the work fail
    // (false), nothing is sent: Send answers -1.
    void WhileConnecting(bool (*work)(void* context), void* context);

    // Waits until the socket takes data, then sends once (what the socket takes
    // at once goes without the wait). Bytes sent (possibly fewer than count),
    // 0 on time-out or when not connected, -1 on error.
    int Send(const void* data, int count, int timeoutMs);

    // One read: waits until data arrives, then reads once. Bytes received,
    // 0 on time-out or a null/empty buffer, -1 on error or end of stream.
    int Receive(void* buffer, int size, int timeoutMs);

    // The whole answer: reads until the expected length has arrived, the host
    // closes, or no byte comes within timing.interByteMs of the last one, all
    // within timing.answerLimitMs. Bytes received; 0 when nothing arrived in
    // time; -1 on an error or a close before the first byte.
    int ReceiveAnswer(void* buffer, int size, AnswerLength expected, const ExchangeTiming& timing);

    // Closes the connection, which ends it both ways; nothing when closed.
    void Close();

    // Dotted IPv4 address or host name (first IPv4 address of the look-up),
    // host byte order; 255.255.255.255 for a null text or a failed look-up.
    static std::uint32_t ResolveAddress(const char* host);
    // Decimal number (a leading digit makes the text a number: "80x" is 80)
    // or service name; 0 when unknown or above 65535.
    static std::uint16_t ResolvePort(const char* port);

  private:
    static constexpr std::intptr_t kClosed = -1;
    std::intptr_t socket;
    const char* firstBytes = nullptr;  // SendOnConnect's
    int firstCount = 0;
    int firstSent = 0;     // what the connect sent of them
    int connectError = 0;  // Connect's
    // WhileConnecting's work until it has run.
    struct PendingWork {
        bool (*work)(void*) = nullptr;
        void* context = nullptr;
        bool done = true;  // how it went, once it has run
        bool Run() {
            if (work != nullptr) {
                bool (*const once)(void*) = work;
                work = nullptr;
                done = once(context);
            }
            return done;
        }
    };
    PendingWork pending;
};

// Connects with up to timing.connectAttempts attempts (IPv4, stream socket),
// each of at most timing.connectLimitMs, pausing timing.attemptPauseMs after
// every failed attempt, the last one too. Nothing failed when connected;
// otherwise the last attempt's failure. Each attempt is a line in the trace:
// its time taken and its outcome.
Failure ConnectToHost(HostConnection& connection, const char* host, const char* port,
                      const ExchangeTiming& timing, const CallTrace& trace = CallTrace());

}  // namespace poscomm

#endif
