#ifndef POSHOST_BOOK_STORE_H
#define POSHOST_BOOK_STORE_H

// The host's books on disk: every request and every booking and reversal in
// an SQLite database (WAL mode), in memory when no file is given. Bookings
// reach it through a group commit (GroupCommit); when a transaction cannot be
// stored, none of its bookings is approved and the host state is rebuilt from
// what the books hold. The JSON-lines journal (Journal) is an export of the
// same records, written inside the same transaction, and can be imported
// once. Card numbers are never stored: a card is its keyed digest and its
// masked form; request values come escaped (EscapedText).

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tools/poshost/books/books_lock.h"
#include "tools/poshost/books/group_commit.h"
#include "tools/poshost/books/host_state.h"
#include "tools/poshost/books/journal.h"
#include "tools/poshost/books/request_record.h"

struct sqlite3;
struct sqlite3_stmt;

namespace poshost {

class HostLog;

// One booking as the books hold it, for the console's pages.
struct BookedRow {
    int64_t seq = 0;
    std::string bookedAt;
    Booking booking;
};

struct CardBalance {
    std::string token, card;
    int64_t balance = 0;
};

// What the console and the tests read from the books.
struct BookTotals {
    int64_t requests = 0, bookings = 0, reversals = 0;
};

class BookStore {
  public:
    explicit BookStore(HostLog* log = nullptr);
    ~BookStore();  // stores what is waiting, then stops the writer
    BookStore(const BookStore&) = delete;
    BookStore& operator=(const BookStore&) = delete;

    // path "" keeps the books in memory. A file is locked for this process
    // (a second poshost is refused) and checked (PRAGMA quick_check) before
    // anything is read from it. False with a reason that names the path.
    bool Open(const std::string& path, std::string& error);
    // The JSON-lines journal: imported into books that hold no record yet
    // (a torn last line is dropped with a warning), then every stored record
    // is appended to it. False with a reason.
    bool AttachJournal(const std::string& path, std::string& error);
    // Every booking and reversal in the order the host made them.
    bool Replay(const std::function<void(const BookEvent&)>& apply, std::string& error);
    // Called on the writer thread after a transaction failed: rebuilds the
    // host state from the books and returns its new generation, so that
    // changes made on the old state are refused too.
    void OnFailure(std::function<uint64_t()> rebuild);
    // Called after each committed transaction, outside the books' lock, with
    // the seqs of the bookings and reversals it stored.
    void OnCommitted(std::function<void(const std::vector<int64_t>&)> committed);
    void Start();  // the writer thread, for the records nobody waits for

    int64_t NextRequestId();
    // Stores the request and the change it made (may be null). With wait,
    // returns once the transaction is committed: false when it was not.
    bool Store(const RequestRecord& record, const BookEvent* event, bool wait);
    // Whether a booking's answer must wait for its commit: when the books
    // outlive the process (a database file or a journal). Books that live in
    // memory only would lose everything at the end of the run anyway, so
    // their records are stored behind the answers.
    bool Durable() const { return durable_; }

    uint64_t Failures() const;

    // The largest host log key sequence that the journal held beyond the
    // books (lines of a transaction that never committed, cut off at
    // start): the host's keys go on after it, so that none is used twice.
    uint64_t SkippedKeySequence() const { return skippedKeySequence_; }

    // Reads of committed records, for the console and the tests; a failed
    // read is false with a reason, never zero.
    bool Totals(BookTotals& totals, std::string& error);
    // A page of the bookings in the order the host made them: at most limit
    // of those after seq `after`, each with what its later bookings made of
    // it (consumed, captured, reversed). False with a reason.
    bool BookingPage(int64_t after, int limit, std::vector<BookedRow>& rows, std::string& error);
    // The point balances of the first `limit` cards after the card digest
    // `after`, by digest. False with a reason.
    bool PointBalances(const std::string& after, int limit, std::vector<CardBalance>& cards,
                       std::string& error);
    std::vector<Booking> OpenAuthorisations(int limit);
    // One committed booking by its host log key, with what its later
    // bookings made of it (consumed, captured, reversed) and its seq; false
    // when the books hold none (or cannot be read).
    bool FindBooking(const std::string& hostlogkey, Booking& booking, int64_t& seq);
    // The seqs and host log keys of the committed bookings under an order id,
    // in the order the host made them.
    std::vector<std::pair<int64_t, std::string>> BookingsOfOrder(const std::string& orderid);
    std::vector<RequestRecord> RecentRequests(int limit);

  private:
    bool Commit(const std::vector<BookUnit>& batch, std::string& error);
    bool CommitLocked(const std::vector<BookUnit>& batch, std::string& error,
                      std::function<void(const std::vector<int64_t>&)>& committed);
    bool Execute(const BookUnit& unit, std::string& journalLines, std::string& error);
    bool ImportJournal(const std::string& path, std::string& error);
    // Cuts the journal's lines that the books do not hold off its end.
    bool TrimJournal(const std::string& path, std::string& error);
    bool Holds(const JournalEvent& event, bool& held, std::string& error);
    bool CheckIntegrity(const std::string& path, std::string& error);
    // The writer's copy of the WAL into the database, on its own connection.
    void Checkpoint();
    bool Exec(const char* sql, std::string& error);
    bool ReadNextRequestId(std::string& error);
    void Warn(const std::string& text);
    std::string SqlError(const char* what) const;

    HostLog* log_;
    sqlite3* db_ = nullptr;
    sqlite3* checkpointer_ = nullptr;  // the writer's own connection for the WAL checkpoints
    std::mutex dbMutex_;               // the connection: the writer's transaction or one read
    sqlite3_stmt* insertRequest_ = nullptr;
    sqlite3_stmt* insertBooking_ = nullptr;
    sqlite3_stmt* insertReversal_ = nullptr;
    sqlite3_stmt* insertCard_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    sqlite3_stmt* findBooking_ = nullptr;
    sqlite3_stmt* bookingsOfOrder_ = nullptr;
    std::function<void(const std::vector<int64_t>&)> committed_;
    BooksLock dbLock_, journalLock_;
    Journal journal_;
    bool durable_ = false;
    bool fileBooks_ = false;  // a database file, not memory
    uint64_t skippedKeySequence_ = 0;
    // A test's crash between the journal's write and the commit
    // (POSHOST_TEST_CRASH_BEFORE_COMMIT).
    bool crashBeforeCommit_ = false;
    std::atomic<int64_t> nextRequestId_{1};
    // Last, so that it is built after the connection and stops before it.
    GroupCommit commits_;
};

}  // namespace poshost

#endif
