#ifndef POSHOST_GROUP_COMMIT_H
#define POSHOST_GROUP_COMMIT_H

// The group commit in front of the books: a booking's connection stores its
// record before it answers. The first connection that finds no transaction
// running stores everything that is waiting in one transaction, while the
// connections that come meanwhile wait for the next one, which the first of
// them runs. A lone booking is committed on its own thread, without a
// hand-over. Records that nobody waits for (requests that booked nothing) go
// with the next transaction, or the writer thread stores them within a few
// milliseconds. When a transaction cannot be stored, none of its bookings is
// approved and the host state is rebuilt; changes made on the state before
// the rebuild are refused. How a batch is stored is the caller's (BookStore).

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tools/poshost/books/host_state.h"
#include "tools/poshost/books/request_record.h"

namespace poshost {

// One request and the change it made, as one transaction stores it.
struct BookUnit {
    RequestRecord record;
    std::optional<BookEvent> event;
};

class GroupCommit {
  public:
    // Stores a batch in one transaction: false with a reason when it did not.
    using CommitBatch = std::function<bool(const std::vector<BookUnit>&, std::string& error)>;
    using Warn = std::function<void(const std::string&)>;

    GroupCommit(CommitBatch commit, Warn warn);
    ~GroupCommit();  // Stop()
    GroupCommit(const GroupCommit&) = delete;
    GroupCommit& operator=(const GroupCommit&) = delete;

    // Called after a transaction failed: rebuilds the host state and returns
    // its new generation.
    void OnFailure(std::function<uint64_t()> rebuild);
    // The writer thread, for the records nobody waits for; it calls
    // housekeeping (may be empty) every housekeepingMs, outside the queue.
    void Start(std::function<void()> housekeeping, int housekeepingMs);
    // Stops the writer and stores what is still waiting.
    void Stop();

    // With wait, returns once the transaction is committed: false when it
    // was not.
    bool Store(BookUnit unit, bool wait);
    uint64_t Failures() const;

  private:
    struct Pending {
        bool done = false;
        bool stored = false;
        std::condition_variable settled;  // its own, so that one commit wakes only its waiters
    };
    struct Queued {
        BookUnit unit;
        std::shared_ptr<Pending> pending;  // null when nobody waits
    };

    void Write(std::function<void()> housekeeping, int housekeepingMs);
    // With lock held and no transaction running: stores what is waiting.
    void CommitQueued(std::unique_lock<std::mutex>& lock);

    CommitBatch commit_;
    Warn warn_;
    mutable std::mutex queueMutex_;
    std::condition_variable queued_;
    std::condition_variable idle_;  // no transaction running (for the writer)
    std::vector<Queued> queue_;
    bool stopping_ = false;
    bool committing_ = false;  // a transaction is running
    uint64_t failures_ = 0;
    uint64_t generation_ = 0;
    std::function<uint64_t()> rebuild_;
    std::thread writer_;
};

}  // namespace poshost

#endif
