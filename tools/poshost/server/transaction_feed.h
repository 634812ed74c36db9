#ifndef POSHOST_TRANSACTION_FEED_H
#define POSHOST_TRANSACTION_FEED_H

// What the console shows of the host's traffic: one record per request, made
// on the connection's thread from what the host read and answered (card
// numbers masked, expiry date, CVV2 and keys never kept), published when the
// answer is chosen and finished when it has gone out. The feed keeps the
// newest records, the counts since start and the per-second figures of the
// last minutes; readers wait for news without holding up a publisher.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tools/poshost/messages/field_trace.h"
#include "tools/poshost/server/host_simulator.h"
#include "tools/poshost/wire/wire_codec.h"

namespace poshost {

struct TransactionRecord {
    uint64_t id = 0;
    uint64_t version = 0;  // the feed's change counter when it last changed
    int64_t timeMs = 0;    // since the epoch
    std::string kind;      // message name, or "unreadable"
    std::string mode, peer, mid, tid, card, amount, currency;
    std::string rule;        // the outcome rule that chose the answer
    std::string code, text;  // answer code and text
    std::string result;      // approved, declined, referral, host-error, fault, no-answer
    std::string fault;       // empty: none
    std::string expected;    // the result code the library reports for this answer
    bool finished = false;
    int64_t elapsedUs = 0;    // request read to answer sent (or connection ended)
    std::string delivery;     // what the host did with the answer
    std::string expiryCheck;  // FieldTrace::ExpiryCheck: never the expiry itself
    std::vector<TracedField> request, answer;
};

struct SecondFigures {
    int64_t second = 0;  // since the epoch
    int count = 0;
    int64_t elapsedSumUs = 0;
    int64_t elapsedMaxUs = 0;
};

class TransactionFeed {
  public:
    explicit TransactionFeed(std::size_t capacity = 2000);

    // Stamps id, version and time; returns the id.
    uint64_t Publish(TransactionRecord record);
    // delivery and expected: what the host did in the end, and what the
    // library reports for it; empty: as published.
    void Finish(uint64_t id, int64_t elapsedUs, const std::string& delivery = "",
                const std::string& expected = "");

    // Records changed after version, oldest change first, at most limit.
    std::vector<TransactionRecord> ChangedSince(uint64_t version, std::size_t limit) const;
    bool Find(uint64_t id, TransactionRecord& record) const;
    std::vector<TransactionRecord> Newest(std::size_t limit) const;  // oldest of them first
    // Waits until the feed changes after version, Close, or the time runs out.
    uint64_t WaitForChange(uint64_t version, int limitMs) const;
    uint64_t Version() const;
    void Close();  // wakes every waiter for good

    std::map<std::string, uint64_t> CountsByKind() const;
    std::map<std::string, uint64_t> CountsByResult() const;
    uint64_t Total() const;
    // The finished transactions of the last seconds, one entry a second.
    std::vector<SecondFigures> LastSeconds(int seconds) const;

  private:
    const TransactionRecord* FindLocked(uint64_t id) const;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::size_t capacity_;
    std::deque<TransactionRecord> records_;
    uint64_t nextId_ = 1;
    uint64_t version_ = 0;
    bool closed_ = false;
    std::map<std::string, uint64_t> byKind_, byResult_;
    uint64_t total_ = 0;
    std::deque<SecondFigures> seconds_;
};

// The record of one handled request: its facts from the fields the host read
// and wrote (moved out of the trace), its outcome and the mode it came in.
TransactionRecord RecordOf(const HandledRequest& handled, const DecodedRequest& request,
                           FieldTrace& trace, const std::string& peer);

// The record of a request the host could not read or decipher.
TransactionRecord UnreadableRecord(const std::string& mode, const std::string& peer,
                                   const std::string& error);

// What the host did with an answer under a fault, in words.
std::string DeliveryOf(const Outcome& outcome, bool answered);

}  // namespace poshost

#endif
