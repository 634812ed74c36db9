#ifndef POSCOMM_NET_EXCHANGE_TIMING_H
#define POSCOMM_NET_EXCHANGE_TIMING_H

namespace poscomm {

// The waits of one exchange with the host, in milliseconds. The defaults are
// the product's values; the exports use them unless the library's
// configuration sets others, and tests pass shorter waits through the
// internal entries so that they run fast.
struct ExchangeTiming {
    int connectAttempts = 3;     // connect attempts before giving up (113)
    int connectLimitMs = 20000;  // the longest one attempt may take
    int attemptPauseMs = 2000;   // pause after every failed attempt, the last too
    int sendWaitMs = 10;         // wait for the socket to take the request
    int answerLimitMs = 60000;   // the whole answer must be in by then (121)
    int interByteMs = 1000;      // an answer that stalls this long after a byte is complete
};

}  // namespace poscomm

#endif
