#include "tools/poshost/books/group_commit.h"

#include <chrono>
#include <utility>

namespace poshost {
namespace {

// The writer stores records that nobody waits for after this pause, or at
// once when this many are waiting.
constexpr int kWriterPauseMs = 5;
constexpr std::size_t kWriterBatch = 512;

}  // namespace

GroupCommit::GroupCommit(CommitBatch commit, Warn warn)
    : commit_(std::move(commit)), warn_(std::move(warn)) {}

GroupCommit::~GroupCommit() {
    Stop();
}

void GroupCommit::Stop() {
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        stopping_ = true;
    }
    queued_.notify_all();
    if (writer_.joinable()) writer_.join();
    // Without a writer (never started) what is waiting is stored now.
    std::unique_lock<std::mutex> lock(queueMutex_);
    if (!queue_.empty()) CommitQueued(lock);
}

void GroupCommit::OnFailure(std::function<uint64_t()> rebuild) {
    rebuild_ = std::move(rebuild);
}

void GroupCommit::Start(std::function<void()> housekeeping, int housekeepingMs) {
    if (!writer_.joinable())
        writer_ = std::thread(&GroupCommit::Write, this, std::move(housekeeping), housekeepingMs);
}

uint64_t GroupCommit::Failures() const {
    std::lock_guard<std::mutex> lock(queueMutex_);
    return failures_;
}

bool GroupCommit::Store(BookUnit unit, bool wait) {
    std::shared_ptr<Pending> pending;
    if (wait) pending = std::make_shared<Pending>();
    std::unique_lock<std::mutex> lock(queueMutex_);
    queue_.push_back(Queued{std::move(unit), pending});
    if (!wait) {
        // Records that nobody waits for are stored with the next booking, or
        // by the writer within a few milliseconds.
        if (queue_.size() >= kWriterBatch) queued_.notify_one();
        return true;
    }
    // The first connection that finds no transaction running stores all that
    // is waiting, its own record included; the others wait for it. When it is
    // done it wakes the first one still waiting to run the next transaction.
    while (!pending->done) {
        if (!committing_)
            CommitQueued(lock);
        else
            pending->settled.wait(lock);
    }
    return pending->stored;
}

void GroupCommit::CommitQueued(std::unique_lock<std::mutex>& lock) {
    committing_ = true;
    std::vector<Queued> batch;
    batch.swap(queue_);
    const uint64_t generation = generation_;
    lock.unlock();
    // Changes made on a state that has been rebuilt since are refused.
    std::vector<BookUnit> current;
    std::vector<std::shared_ptr<Pending>> currentWaiters;
    std::vector<std::shared_ptr<Pending>> staleWaiters;
    current.reserve(batch.size());
    for (Queued& queued : batch) {
        const bool stale = queued.unit.event && queued.unit.event->generation < generation;
        if (!stale) current.push_back(std::move(queued.unit));
        if (queued.pending) (stale ? staleWaiters : currentWaiters).push_back(queued.pending);
    }
    std::string error;
    const bool stored = current.empty() || commit_(current, error);
    uint64_t newGeneration = generation;
    if (!stored) {
        if (warn_)
            warn_("the books could not store " + std::to_string(current.size()) +
                  " records, none of their bookings is approved: " + error);
        if (rebuild_) newGeneration = rebuild_();
    }
    lock.lock();
    if (!stored) {
        ++failures_;
        generation_ = newGeneration;
    }
    for (const std::shared_ptr<Pending>& pending : currentWaiters) {
        pending->done = true;
        pending->stored = stored;
        pending->settled.notify_one();
    }
    for (const std::shared_ptr<Pending>& pending : staleWaiters) {
        pending->done = true;
        pending->settled.notify_one();
    }
    committing_ = false;
    for (Queued& queued : queue_)
        if (queued.pending) {
            queued.pending->settled.notify_one();  // the next transaction is its to run
            break;
        }
    idle_.notify_all();
}

void GroupCommit::Write(std::function<void()> housekeeping, int housekeepingMs) {
    std::unique_lock<std::mutex> lock(queueMutex_);
    auto last = std::chrono::steady_clock::now();
    for (;;) {
        if (housekeeping &&
            std::chrono::steady_clock::now() - last > std::chrono::milliseconds(housekeepingMs)) {
            lock.unlock();
            housekeeping();
            lock.lock();
            last = std::chrono::steady_clock::now();
        }
        queued_.wait_for(lock, std::chrono::milliseconds(kWriterPauseMs),
                         [this] { return stopping_ || queue_.size() >= kWriterBatch; });
        if (queue_.empty()) {
            if (stopping_) return;  // everything is stored
            continue;
        }
        if (committing_) {
            idle_.wait(lock, [this] { return !committing_; });
            continue;
        }
        CommitQueued(lock);
    }
}

}  // namespace poshost
