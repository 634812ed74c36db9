/*
 * Stores requests with their bookings, reversals and card points in an SQLite database and, once
 * one is attached, in a journal of text lines beside it. Open prepares the database, AttachJournal
 * brings books and journal into line, Replay hands the stored events to a callback, and Start sets
 * the writer going. After that Store queues units, and commits_ passes them in batches to Commit,
 * which makes each batch one transaction. dbMutex_ guards db_ and its prepared statements between
 * the writer and the queries; checkpointer_ is a connection of its own.
 */
#include "tools/poshost/books/book_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "tools/poshost/server/host_log.h"

namespace poshost {
namespace {

// The writer copies the WAL into the database this often, on its own
// connection and without blocking the commits (a passive checkpoint); the
// commits themselves never checkpoint, so that no booking waits for one.
constexpr int kCheckpointMs = 1000;
// Beyond this many frames (4 KiB pages) in the WAL the commits wait for the
// checkpoint to finish, so that the WAL starts again from its beginning.
constexpr int kWalRestartFrames = 4096;

// The schema; docs/poshost.md shows it with queries. Request values arrive
// escaped, so every text is printable ASCII.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS requests(
  id INTEGER PRIMARY KEY,
  at TEXT NOT NULL,
  peer TEXT NOT NULL,
  mode TEXT NOT NULL,
  message TEXT NOT NULL,
  summary TEXT NOT NULL,
  result TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS bookings(
  seq INTEGER PRIMARY KEY,
  hostlogkey TEXT NOT NULL UNIQUE,
  family TEXT NOT NULL,
  type TEXT NOT NULL,
  authcode TEXT NOT NULL,
  orderid TEXT NOT NULL,
  mid TEXT NOT NULL,
  tid TEXT NOT NULL,
  parent TEXT NOT NULL,
  token TEXT NOT NULL,
  card TEXT NOT NULL,
  vftcode TEXT NOT NULL,
  instalments TEXT NOT NULL,
  amount INTEGER NOT NULL,
  booked_at TEXT NOT NULL,
  request_id INTEGER REFERENCES requests(id));
CREATE INDEX IF NOT EXISTS bookings_by_parent ON bookings(parent);
CREATE INDEX IF NOT EXISTS bookings_by_orderid ON bookings(orderid);
CREATE TABLE IF NOT EXISTS reversals(
  seq INTEGER PRIMARY KEY,
  hostlogkey TEXT NOT NULL UNIQUE REFERENCES bookings(hostlogkey),
  reversed_at TEXT NOT NULL,
  request_id INTEGER REFERENCES requests(id));
CREATE TABLE IF NOT EXISTS cards(
  token TEXT PRIMARY KEY,
  card TEXT NOT NULL,
  starting_points INTEGER NOT NULL);
CREATE VIEW IF NOT EXISTS point_balances AS
  SELECT c.token, c.card, c.starting_points
    - COALESCE((SELECT SUM(b.amount) FROM bookings b WHERE b.token = c.token AND b.family = 'point'
                AND b.type = 'usage' AND b.hostlogkey NOT IN (SELECT hostlogkey FROM reversals)), 0)
    + COALESCE((SELECT SUM(b.amount) FROM bookings b WHERE b.token = c.token AND b.family = 'point'
                AND b.type = 'return' AND b.hostlogkey NOT IN (SELECT hostlogkey FROM reversals)), 0)
    AS balance
  FROM cards c;
)sql";

// One statement with its texts bound as parameters, never spliced in.
class Statement {
  public:
    // Owns what it prepares. If the SQL does not compile, statement_ stays null: Ok() is then
    // false and Step() answers SQLITE_MISUSE, so a caller that compares the step with SQLITE_ROW
    // or SQLITE_DONE notices it too.
    Statement(sqlite3* db, const char* sql) {
        sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr);
    }
    // Borrows a statement that the store keeps for its whole life. Resetting alone would keep the
    // old values, so the bindings are cleared as well: ImportJournal leaves request_id unbound
    // when a line has none, and it must then be NULL, not the id of the row before.
    explicit Statement(sqlite3_stmt* prepared) : statement_(prepared), owned_(false) {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    ~Statement() {
        if (owned_)
            sqlite3_finalize(statement_);
        else if (statement_)
            sqlite3_reset(statement_);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // False when preparing failed.
    bool Ok() const { return statement_ != nullptr; }
    // Indexes of parameters count from 1, while the columns in Text and Int count from 0.
    Statement& Bind(int index, const std::string& text) {
        // The texts outlive the statement's step: SQLite need not copy them.
        sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_STATIC);
        return *this;
    }
    // A temporary text is copied.
    Statement& Bind(int index, std::string&& text) {
        sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Bind(int index, int64_t value) {
        sqlite3_bind_int64(statement_, index, value);
        return *this;
    }
    int Step() { return statement_ ? sqlite3_step(statement_) : SQLITE_MISUSE; }
    // A NULL column reads as an empty text.
    std::string Text(int column) const {
        const unsigned char* text = sqlite3_column_text(statement_, column);
        return text ? reinterpret_cast<const char*>(text) : "";
    }
    int64_t Int(int column) const { return sqlite3_column_int64(statement_, column); }

  private:
    sqlite3_stmt* statement_ = nullptr;
    bool owned_ = true;
};

// The order of the columns in these inserts is the order of the Bind numbers in both ImportJournal
// and Execute; a new column has to be added in all of them.
constexpr const char* kInsertRequest =
    "INSERT INTO requests(id, at, peer, mode, message, summary, result) VALUES(?,?,?,?,?,?,?)";
constexpr const char* kInsertBooking =
    "INSERT INTO bookings(seq, hostlogkey, family, type, authcode, orderid, mid, tid, parent, "
    "token, card, vftcode, instalments, amount, booked_at, request_id) "
    "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
constexpr const char* kInsertReversal =
    "INSERT INTO reversals(seq, hostlogkey, reversed_at, request_id) VALUES(?,?,?,?)";
// The first starting points stored for a token stay: a later insert for the same token is ignored
// without an error, and sqlite3_changes then gives 0.
constexpr const char* kInsertCard =
    "INSERT OR IGNORE INTO cards(token, card, starting_points) VALUES(?,?,?)";
// After seq, these are the 13 columns that BookingFrom reads by position, in its order. A query
// that puts this list first finds seq in column 0, the booking from column 1 and its own extra
// columns from 14.
constexpr const char* kBookingColumns =
    "seq, hostlogkey, family, type, authcode, orderid, mid, tid, parent, token, card, vftcode, "
    "instalments, amount";
// One booking with what its later bookings made of it, as the host state
// counts it: a later booking that is not reversed counts against the one it
// refers to, and a capture that is not reversed captures it. Each part is a
// look-up by index.
constexpr const char* kFindBooking =
    "SELECT seq, hostlogkey, family, type, authcode, orderid, mid, tid, parent, token, card, "
    "vftcode, instalments, amount,"
    " EXISTS(SELECT 1 FROM reversals r WHERE r.hostlogkey = b.hostlogkey),"
    " EXISTS(SELECT 1 FROM bookings c WHERE c.parent = b.hostlogkey"
    "   AND c.family = 'card' AND c.type = 'capture'"
    "   AND NOT EXISTS(SELECT 1 FROM reversals r WHERE r.hostlogkey = c.hostlogkey)),"
    " COALESCE((SELECT SUM(c.amount) FROM bookings c WHERE c.parent = b.hostlogkey"
    "   AND NOT EXISTS(SELECT 1 FROM reversals r WHERE r.hostlogkey = c.hostlogkey)), 0)"
    " FROM bookings b WHERE b.hostlogkey = ?";
constexpr const char* kBookingsOfOrder =
    "SELECT seq, hostlogkey FROM bookings WHERE orderid = ? ORDER BY seq";

// Reads 13 columns in a row, of which the first is the hostlogkey. The fields reversed, captured
// and consumed are left as Booking sets them; FindBooking and BookingPage fill them from extra
// columns.
Booking BookingFrom(const Statement& row, int first) {
    Booking b;
    b.hostlogkey = row.Text(first);
    b.family = row.Text(first + 1);
    b.type = row.Text(first + 2);
    b.authcode = row.Text(first + 3);
    b.orderid = row.Text(first + 4);
    b.mid = row.Text(first + 5);
    b.tid = row.Text(first + 6);
    b.parent = row.Text(first + 7);
    b.token = row.Text(first + 8);
    b.maskedCard = row.Text(first + 9);
    b.vftcode = row.Text(first + 10);
    b.instalments = row.Text(first + 11);
    b.amount = row.Int(first + 12);
    return b;
}

}  // namespace

// Both callbacks hold this, so the store must stay at the same address while commits_ can call
// them.
BookStore::BookStore(HostLog* log)
    : log_(log),
      commits_([this](const std::vector<BookUnit>& batch,
                      std::string& error) { return Commit(batch, error); },
               [this](const std::string& text) { Warn(text); }) {}

BookStore::~BookStore() {
    // Commit uses the statements and the connections released below, so the writer has to end
    // before them.
    commits_.Stop();  // what is waiting is stored first
    // Finalized before the connections are closed, because sqlite3_close refuses with SQLITE_BUSY
    // while a statement of the connection is left. After an Open that failed half way some are
    // still null, which sqlite3_finalize accepts.
    for (sqlite3_stmt* s : {insertRequest_, insertBooking_, insertReversal_, insertCard_, begin_,
                            commit_, rollback_, findBooking_, bookingsOfOrder_})
        sqlite3_finalize(s);
    if (checkpointer_) sqlite3_close(checkpointer_);
    if (db_) sqlite3_close(db_);
}

void BookStore::Warn(const std::string& text) {
    if (log_) log_->Write(text);
}

// Reads the message of the latest failure on db_, so it has to be called before anything else runs
// on that connection.
std::string BookStore::SqlError(const char* what) const {
    return std::string(what) + ": " + (db_ ? sqlite3_errmsg(db_) : "no database");
}

bool BookStore::Exec(const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    // The message belongs to SQLite: it is copied into error first and then given back with
    // sqlite3_free.
    error = std::string("the books: ") + (message ? message : sqlite3_errmsg(db_));
    sqlite3_free(message);
    return false;
}

// Has to succeed before any other method uses the database. An empty path gives books in memory,
// which have no file lock, no integrity check and no second connection. After a failure the
// destructor releases whatever was opened by then.
bool BookStore::Open(const std::string& path, std::string& error) {
    const std::string name = path.empty() ? ":memory:" : path;
    durable_ = fileBooks_ = !path.empty();
    // The mere presence of the variable counts, even with an empty value; CommitLocked acts on it.
    crashBeforeCommit_ = std::getenv("POSHOST_TEST_CRASH_BEFORE_COMMIT") != nullptr;
    if (fileBooks_) {
        // SQLite says only "unable to open database file": the system's own
        // words name the cause (a read-only file system, no permission).
        const int probe = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (probe < 0) {
            error = "cannot open the books " + path + ": " + std::strerror(errno);
            return false;
        }
        ::close(probe);
        if (!dbLock_.Take(path, error)) return false;
    }
    // With NOMUTEX SQLite does not serialize the calls on this connection itself: once several
    // threads run, each use of db_ has to hold dbMutex_.
    if (sqlite3_open_v2(name.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        error = "cannot open the books " + name + ": " + SqlError("sqlite");
        return false;
    }
    // A statement that meets a lock of another connection retries for up to 5 seconds before it
    // fails with SQLITE_BUSY.
    sqlite3_busy_timeout(db_, 5000);
    // Every failure below names the file.
    const auto named = [&error, &name] {
        error = "the books " + name + ": " + error;
        return false;
    };
    // Damaged books are refused before anything is read from them.
    if (fileBooks_ && !CheckIntegrity(name, error)) return false;
    // WAL: readers (sqlite3 beside the host) never block the writer; NORMAL:
    // a commit is in the file when the call returns, so it survives the end
    // of the process (a power cut may lose the last transactions).
    if (!Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", error) ||
        !Exec(kSchema, error))
        return named();
    // At this point durable_ is true for books in a file alone; AttachJournal may set it for books
    // in memory later, and these get no checkpointer.
    if (durable_) {
        // The WAL file is cut back to 64 MiB whenever it starts again.
        if (!Exec("PRAGMA wal_autocheckpoint=0; PRAGMA journal_size_limit=67108864;", error))
            return named();
        // Opened without SQLITE_OPEN_CREATE, as the file exists by now. This connection serves
        // Checkpoint, which can therefore copy pages while db_ is committing.
        if (sqlite3_open_v2(name.c_str(), &checkpointer_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            error = "cannot open the books " + name + " twice: " + SqlError("sqlite");
            return false;
        }
        sqlite3_busy_timeout(checkpointer_, 5000);
        // A connection learns the journal mode when it first reads the file;
        // until then a checkpoint on it does nothing.
        char* message = nullptr;
        if (sqlite3_exec(checkpointer_, "PRAGMA journal_mode=WAL", nullptr, nullptr, &message) !=
            SQLITE_OK) {
            error = std::string(message ? message : "cannot read them twice");
            sqlite3_free(message);
            return named();
        }
    }
    // Prepared after the schema has run, since preparing a statement fails when its tables do not
    // exist. They are compiled once here and borrowed through Statement for each use.
    if (sqlite3_prepare_v2(db_, kInsertRequest, -1, &insertRequest_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, kInsertBooking, -1, &insertBooking_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, kInsertReversal, -1, &insertReversal_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, kInsertCard, -1, &insertCard_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, "BEGIN IMMEDIATE", -1, &begin_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, "COMMIT", -1, &commit_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, "ROLLBACK", -1, &rollback_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, kFindBooking, -1, &findBooking_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, kBookingsOfOrder, -1, &bookingsOfOrder_, nullptr) != SQLITE_OK) {
        error = SqlError("preparing the statements");
        return named();
    }
    if (!ReadNextRequestId(error)) return named();
    return true;
}

// quick_check answers with a single row "ok" or with a row for each problem found. A file that
// cannot be read as a database fails already when the statement is prepared or stepped, and is
// reported as damaged in the same way.
bool BookStore::CheckIntegrity(const std::string& path, std::string& error) {
    Statement check(db_, "PRAGMA quick_check");
    if (!check.Ok()) {
        error = "the books " + path + " are damaged: " + sqlite3_errmsg(db_);
        return false;
    }
    std::string findings;
    int step;
    while ((step = check.Step()) == SQLITE_ROW) {
        const std::string line = check.Text(0);
        if (line == "ok") continue;
        if (!findings.empty()) findings += "; ";
        // Stops adding findings once the text has reached 400 characters, which bounds the error
        // message.
        if (findings.size() < 400) findings += line;
    }
    // A loop that ended with anything but SQLITE_DONE did not see the whole database, so the
    // missing findings prove nothing.
    if (step != SQLITE_DONE) {
        error = "the books " + path + " are damaged: " + sqlite3_errmsg(db_);
        return false;
    }
    if (!findings.empty()) {
        error = "the books " + path + " are damaged: " + findings;
        return false;
    }
    return true;
}

// The next id is one above the highest stored: 42 after 41, and 1 for an empty table, where
// COALESCE turns the NULL into 0. The maximum with the present value means that a reread cannot
// bring the counter back to an id it has passed.
bool BookStore::ReadNextRequestId(std::string& error) {
    Statement last(db_, "SELECT COALESCE(MAX(id), 0) FROM requests");
    if (last.Step() != SQLITE_ROW) {
        error = SqlError("reading the last request id");
        return false;
    }
    nextRequestId_ = std::max<int64_t>(nextRequestId_, last.Int(0) + 1);
    return true;
}

// To be called after Open and before Start, because ImportJournal and TrimJournal use db_ without
// taking dbMutex_. Empty books are filled from the journal; books in a file that hold something
// are the measure instead, and the journal is cut back to them.
bool BookStore::AttachJournal(const std::string& path, std::string& error) {
    if (!journalLock_.Take(path, error)) return false;
    BookTotals totals;
    if (!Totals(totals, error)) return false;
    const bool empty = totals.requests == 0 && totals.bookings == 0 && totals.reversals == 0;
    if (empty && !ImportJournal(path, error)) return false;
    // A crash between the journal's write and the commit leaves lines of a
    // transaction that the books never got: they go.
    if (!empty && fileBooks_ && !TrimJournal(path, error)) return false;
    if (!journal_.Open(path, error)) return false;
    // Books in memory count as durable from here on too: at the next start they are empty again
    // and ImportJournal refills them from the journal.
    durable_ = true;
    return true;
}

// Loads the whole journal in one transaction. A failure rolls all of it back, so the books are
// still empty and the next start can import again instead of taking a part for the whole.
bool BookStore::ImportJournal(const std::string& path, std::string& error) {
    std::vector<JournalEvent> events;
    if (!Journal::Read(
            path, events, [this](const std::string& text) { Warn(text); }, error))
        return false;
    if (!Exec("BEGIN IMMEDIATE", error)) return false;
    int64_t seq = 0;
    for (const JournalEvent& event : events) {
        // Counts every event, not just bookings. A journal of request, booking, card and reversal
        // gives the booking seq 2 and the reversal seq 4: the numbers have gaps but keep the order
        // that Replay sorts by.
        ++seq;
        int step = SQLITE_DONE;
        const Booking& b = event.booking;
        if (event.kind == JournalEvent::Kind::Book) {
            if (b.hostlogkey.empty()) continue;
            Statement insert(insertBooking_);
            insert.Bind(1, seq).Bind(2, b.hostlogkey).Bind(3, b.family).Bind(4, b.type);
            insert.Bind(5, b.authcode).Bind(6, b.orderid).Bind(7, b.mid).Bind(8, b.tid);
            insert.Bind(9, b.parent).Bind(10, b.token).Bind(11, b.maskedCard).Bind(12, b.vftcode);
            insert.Bind(13, b.instalments).Bind(14, b.amount).Bind(15, event.at);
            // Left unbound, and so NULL, when the line names no request.
            if (event.requestId) insert.Bind(16, *event.requestId);
            step = insert.Step();
        } else if (event.kind == JournalEvent::Kind::Reverse) {
            Statement insert(insertReversal_);
            insert.Bind(1, seq).Bind(2, b.hostlogkey).Bind(3, event.at);
            if (event.requestId) insert.Bind(4, *event.requestId);
            step = insert.Step();
        } else if (event.kind == JournalEvent::Kind::Request) {
            const RequestRecord& r = event.request;
            Statement insert(insertRequest_);
            insert.Bind(1, r.id).Bind(2, r.at).Bind(3, r.peer).Bind(4, r.mode);
            insert.Bind(5, r.message).Bind(6, r.summary).Bind(7, r.result);
            step = insert.Step();
        } else if (event.kind == JournalEvent::Kind::Card) {
            Statement insert(insertCard_);
            insert.Bind(1, b.token).Bind(2, b.maskedCard).Bind(3, event.startingPoints);
            step = insert.Step();
        }
        // A row that breaks a constraint, such as a second booking with the same hostlogkey, is
        // passed over and the first one stands; SQLite undoes that one insert and the transaction
        // goes on. Other results end the import.
        if (step != SQLITE_DONE && step != SQLITE_CONSTRAINT) {
            error = SqlError("importing the journal");
            // The outcome of the rollback goes into a text of its own, so that error keeps the
            // cause.
            std::string ignored;
            Exec("ROLLBACK", ignored);
            return false;
        }
    }
    if (!Exec("COMMIT", error)) return false;
    // The imported requests brought their own ids, so the counter that Open read from the empty
    // table has to move past them.
    return ReadNextRequestId(error);
}

// Tells through held whether the books contain the event, judged by its key alone. The return
// value says whether the look-up worked: false is a database error, not an absent row.
bool BookStore::Holds(const JournalEvent& event, bool& held, std::string& error) {
    const char* sql = nullptr;
    switch (event.kind) {
        case JournalEvent::Kind::Request:
            sql = "SELECT EXISTS(SELECT 1 FROM requests WHERE id = ?)";
            break;
        case JournalEvent::Kind::Book:
            sql = "SELECT EXISTS(SELECT 1 FROM bookings WHERE hostlogkey = ?)";
            break;
        case JournalEvent::Kind::Reverse:
            sql = "SELECT EXISTS(SELECT 1 FROM reversals WHERE hostlogkey = ?)";
            break;
        case JournalEvent::Kind::Card:
            sql = "SELECT EXISTS(SELECT 1 FROM cards WHERE token = ?)";
            break;
        case JournalEvent::Kind::Other:
            // There is no table to compare such a line with. Counting it as held makes TrimJournal
            // stop there and keep it.
            held = true;
            return true;
    }
    Statement query(db_, sql);
    if (event.kind == JournalEvent::Kind::Request)
        query.Bind(1, event.request.id);
    else if (event.kind == JournalEvent::Kind::Card)
        query.Bind(1, event.booking.token);
    else
        query.Bind(1, event.booking.hostlogkey);
    if (query.Step() != SQLITE_ROW) {
        error = SqlError("comparing the journal with the books");
        return false;
    }
    held = query.Int(0) != 0;
    return true;
}

bool BookStore::TrimJournal(const std::string& path, std::string& error) {
    // The journal is written in the order of the commits: only its end can
    // hold lines of a transaction that did not commit. Its tail is read, a
    // longer one while no line of it is in the books, never the whole
    // journal at once unless it is short.
    std::vector<JournalEvent> events;
    std::size_t kept = 0;
    int64_t lastId = 0;
    uint64_t lastKey = 0;
    // Tails of 256 KiB, 1 MiB, 4 MiB and so on are tried until one has a line that the books hold
    // or covers the whole file. Each longer tail contains the shorter one, so the counters below
    // start afresh for each.
    for (std::size_t bytes = 256 * 1024;; bytes *= 4) {
        bool whole = false;
        if (!Journal::ReadTail(path, bytes, events, whole, error)) return false;
        kept = events.size();
        lastId = 0;
        lastKey = 0;
        while (kept > 0) {
            const JournalEvent& cut = events[kept - 1];
            bool held = false;
            // A torn line is not looked up and counts as missing from the books, so it is cut.
            if (!cut.torn && !Holds(cut, held, error)) return false;
            if (held) break;
            if (cut.kind == JournalEvent::Kind::Request) lastId = std::max(lastId, cut.request.id);
            const std::string& key = cut.booking.hostlogkey;
            // The last seven characters of the key are read as a decimal number: a key that ends
            // in 0000042 gives 42. The length is tested first because the pointer would otherwise
            // start before the text.
            if (cut.kind == JournalEvent::Kind::Book && key.size() >= 7)
                lastKey = std::max<uint64_t>(
                    lastKey, std::strtoull(key.c_str() + key.size() - 7, nullptr, 10));
            --kept;
        }
        if (kept > 0 || whole) break;
    }
    // Either the last line is in the books or the journal is empty; there is nothing to cut.
    if (kept == events.size()) return true;
    // The whole file was read and no line of it matched. Cutting it to nothing would destroy the
    // records of other books, so the start is refused instead.
    if (kept == 0) {
        error = "the journal " + path +
                " holds none of the books' records: it belongs to other "
                "books";
        return false;
    }
    // The byte offset at which the last line to keep ends, and so the new length of the file.
    const int64_t end = events[kept - 1].end;
    if (::truncate(path.c_str(), static_cast<off_t>(end)) != 0) {
        error = "cannot cut the journal " + path + " back to the books: " + std::strerror(errno);
        return false;
    }
    Warn("journal " + path + ": " + std::to_string(events.size() - kept) +
         " lines of a transaction that never committed cut off (the books end before them)");
    // Their ids and keys were never seen committed, but they were written:
    // neither is used again.
    nextRequestId_ = std::max<int64_t>(nextRequestId_, lastId + 1);
    skippedKeySequence_ = lastKey;
    return true;
}

// Hands over the cards first, so that the starting points are known before a booking changes them,
// and then bookings and reversals merged by seq. apply runs with dbMutex_ held, so it must not
// call a method of the store that takes the mutex again: that would block for good.
bool BookStore::Replay(const std::function<void(const BookEvent&)>& apply, std::string& error) {
    std::lock_guard<std::mutex> lock(dbMutex_);
    {
        Statement cards(db_, "SELECT token, card, starting_points FROM cards");
        int step;
        while ((step = cards.Step()) == SQLITE_ROW) {
            BookEvent seed;
            seed.kind = BookEvent::Kind::Seed;
            seed.booking.token = cards.Text(0);
            seed.booking.maskedCard = cards.Text(1);
            seed.startingPoints = cards.Int(2);
            apply(seed);
        }
        if (step != SQLITE_DONE) {
            error = SqlError("reading the cards' points");
            return false;
        }
    }
    // The first column tells a booking (0) from a reversal (1), and ORDER BY 2 sorts both kinds
    // together by the second, seq. The join gives a reversal all fields of the booking it undoes,
    // so both kinds are read alike from column 2.
    Statement events(db_, (std::string("SELECT 0, ") + kBookingColumns +
                           " FROM bookings UNION ALL SELECT 1, r.seq, b.hostlogkey, b.family, "
                           "b.type, b.authcode, b.orderid, b.mid, b.tid, b.parent, b.token, "
                           "b.card, b.vftcode, b.instalments, b.amount FROM reversals r "
                           "JOIN bookings b ON b.hostlogkey = r.hostlogkey ORDER BY 2")
                              .c_str());
    if (!events.Ok()) {
        error = SqlError("reading the books");
        return false;
    }
    // none
    int step;
    while ((step = events.Step()) == SQLITE_ROW) {
        BookEvent event;
        event.kind = events.Int(0) == 0 ? BookEvent::Kind::Book : BookEvent::Kind::Reverse;
        event.seq = events.Int(1);
        event.booking = BookingFrom(events, 2);
        apply(event);
    }
    if (step != SQLITE_DONE) {
        error = SqlError("reading the books");
        return false;
    }
    return true;
}

void BookStore::OnFailure(std::function<uint64_t()> rebuild) {
    commits_.OnFailure(std::move(rebuild));
}

// Takes the mutex because CommitLocked copies committed_ under it, possibly on another thread.
void BookStore::OnCommitted(std::function<void(const std::vector<int64_t>&)> committed) {
    std::lock_guard<std::mutex> lock(dbMutex_);
    committed_ = std::move(committed);
}

// To be called when Open, AttachJournal and the registering of the callbacks are done, as units
// may be committed from now on.
void BookStore::Start() {
    commits_.Start([this] { Checkpoint(); }, kCheckpointMs);
}

int64_t BookStore::NextRequestId() {
    return nextRequestId_++;
}

uint64_t BookStore::Failures() const {
    return commits_.Failures();
}

// Copies the record and the event into the unit, so the caller's objects need not outlive the
// call. A null event stores a request that booked nothing.
bool BookStore::Store(const RequestRecord& record, const BookEvent* event, bool wait) {
    BookUnit unit;
    unit.record = record;
    if (event) unit.event = *event;
    return commits_.Store(std::move(unit), wait);
}

// Does nothing for books in memory, which have no second connection. The first pass runs without
// the mutex and copies the bulk of the frames; past 4096 frames, 16 MiB of 4 KiB pages, a second
// one follows with the commits held off.
void BookStore::Checkpoint() {
    if (!checkpointer_) return;
    int frames = 0, copied = 0;
    sqlite3_wal_checkpoint_v2(checkpointer_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &copied);
    if (frames > kWalRestartFrames) {
        // While commits go on, a checkpoint never copies the frames they add
        // meanwhile, and the WAL would only grow. With the commits held for
        // the short rest, it copies everything, and the next transaction
        // starts the WAL from its beginning.
        std::lock_guard<std::mutex> held(dbMutex_);
        sqlite3_wal_checkpoint_v2(checkpointer_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                  nullptr);
    }
}

// Writes one unit inside the transaction that CommitLocked has begun, with dbMutex_ held. The
// journal lines are merely collected in lines, in the order of the inserts: request, booking,
// card. On false the caller rolls back the whole batch, so nothing is undone here.
bool BookStore::Execute(const BookUnit& unit, std::string& lines, std::string& error) {
    const RequestRecord& r = unit.record;
    {
        Statement insert(insertRequest_);
        insert.Bind(1, r.id).Bind(2, r.at).Bind(3, r.peer).Bind(4, r.mode).Bind(5, r.message);
        insert.Bind(6, r.summary).Bind(7, r.result);
        // Unlike in ImportJournal, a broken constraint is an error here: a repeated id or key
        // fails the batch.
        if (insert.Step() != SQLITE_DONE) {
            error = SqlError("storing a request");
            return false;
        }
    }
    if (journal_.IsOpen()) lines += Journal::RequestLine(r);
    if (!unit.event) return true;
    const BookEvent& e = *unit.event;
    const Booking& b = e.booking;
    if (e.kind == BookEvent::Kind::Book) {
        Statement insert(insertBooking_);
        insert.Bind(1, e.seq).Bind(2, b.hostlogkey).Bind(3, b.family).Bind(4, b.type);
        insert.Bind(5, b.authcode).Bind(6, b.orderid).Bind(7, b.mid).Bind(8, b.tid);
        insert.Bind(9, b.parent).Bind(10, b.token).Bind(11, b.maskedCard).Bind(12, b.vftcode);
        insert.Bind(13, b.instalments).Bind(14, b.amount).Bind(15, r.at).Bind(16, r.id);
        if (insert.Step() != SQLITE_DONE) {
            error = SqlError("storing a booking");
            return false;
        }
        if (journal_.IsOpen()) lines += Journal::BookLine(r, b);
        // Negative starting points mean that the event brings none, and a booking without a token
        // has no card to give them to.
        if (!b.token.empty() && e.startingPoints >= 0) {
            Statement card(insertCard_);
            card.Bind(1, b.token).Bind(2, b.maskedCard).Bind(3, e.startingPoints);
            if (card.Step() != SQLITE_DONE) {
                error = SqlError("storing a card's points");
                return false;
            }
            // sqlite3_changes is 0 when the token was stored already. The journal then gets no
            // second card line, just as the table got no second row.
            if (journal_.IsOpen() && sqlite3_changes(db_) > 0)
                lines += Journal::CardLine(b, e.startingPoints);
        }
    } else if (e.kind == BookEvent::Kind::Reverse) {
        Statement insert(insertReversal_);
        insert.Bind(1, e.seq).Bind(2, b.hostlogkey).Bind(3, r.at).Bind(4, r.id);
        if (insert.Step() != SQLITE_DONE) {
            error = SqlError("storing a reversal");
            return false;
        }
        if (journal_.IsOpen()) lines += Journal::ReverseLine(r, b.hostlogkey);
    }
    return true;
}

// The callback runs after CommitLocked has returned and released dbMutex_, so it may query the
// store. It is given the seq of each unit with an event; a batch of plain requests does not call
// it.
bool BookStore::Commit(const std::vector<BookUnit>& batch, std::string& error) {
    if (batch.empty()) return true;
    std::function<void(const std::vector<int64_t>&)> committed;
    if (!CommitLocked(batch, error, committed)) return false;
    if (committed) {
        std::vector<int64_t> seqs;
        for (const BookUnit& unit : batch)
            if (unit.event) seqs.push_back(unit.event->seq);
        if (!seqs.empty()) committed(seqs);
    }
    return true;
}

bool BookStore::CommitLocked(const std::vector<BookUnit>& batch, std::string& error,
                             std::function<void(const std::vector<int64_t>&)>& committed) {
    std::lock_guard<std::mutex> lock(dbMutex_);
    committed = committed_;
    // BEGIN IMMEDIATE takes the write lock at once, so a wait for another writer happens here and
    // not in the middle of the batch. The temporary Statement resets begin_ at the end of the
    // expression.
    if (Statement(begin_).Step() != SQLITE_DONE) {
        error = SqlError("starting a transaction");
        return false;
    }
    std::string lines;
    bool ok = true;
    // The batch is one transaction: the first unit that fails ends the loop and none of the others
    // is stored either.
    for (const BookUnit& unit : batch)
        if (!(ok = Execute(unit, lines, error))) break;
    // The journal's lines go out inside the transaction: when they cannot be
    // written whole, the file is cut back and nothing is committed.
    off_t before = -1;
    if (ok && journal_.IsOpen() && !lines.empty()) ok = journal_.Append(lines, before, error);
    // Ends the process between the journal's write and the commit, which leaves just the surplus
    // lines that TrimJournal removes at the next start.
    if (ok && crashBeforeCommit_ && !lines.empty()) std::raise(SIGKILL);
    if (ok && Statement(commit_).Step() != SQLITE_DONE) {
        error = SqlError("committing");
        ok = false;
    }
    if (!ok) {
        // Some errors make SQLite roll back by itself. It is then in autocommit mode again, and a
        // ROLLBACK would fail for want of a transaction.
        if (sqlite3_get_autocommit(db_) == 0) Statement(rollback_).Step();
        journal_.CutBack(before, error);
    }
    return ok;
}

bool BookStore::Totals(BookTotals& totals, std::string& error) {
    std::lock_guard<std::mutex> lock(dbMutex_);
    // One statement for all three counts, so that they describe the same state of the database.
    Statement count(db_,
                    "SELECT (SELECT COUNT(*) FROM requests), (SELECT COUNT(*) FROM bookings), "
                    "(SELECT COUNT(*) FROM reversals)");
    if (count.Step() != SQLITE_ROW) {
        error = SqlError("counting the books");
        return false;
    }
    totals.requests = count.Int(0);
    totals.bookings = count.Int(1);
    totals.reversals = count.Int(2);
    return true;
}

// Lists card authorisations, the newest first, that are neither reversed nor captured. A capture
// that was itself reversed does not count, so its authorisation is open again and appears here.
std::vector<Booking> BookStore::OpenAuthorisations(int limit) {
    std::lock_guard<std::mutex> lock(dbMutex_);
    Statement open(db_, (std::string("SELECT ") + kBookingColumns +
                         " FROM bookings a WHERE family = 'card' AND type = 'auth'"
                         " AND hostlogkey NOT IN (SELECT hostlogkey FROM reversals)"
                         " AND NOT EXISTS (SELECT 1 FROM bookings c WHERE c.parent = a.hostlogkey"
                         " AND c.type = 'capture'"
                         " AND c.hostlogkey NOT IN (SELECT hostlogkey FROM reversals))"
                         " ORDER BY seq DESC LIMIT ?")
                            .c_str());
    open.Bind(1, static_cast<int64_t>(limit));
    std::vector<Booking> found;
    while (open.Step() == SQLITE_ROW) found.push_back(BookingFrom(open, 1));
    return found;
}

// False leaves booking and seq as they were. If an authorisation of 1000 has a capture of 600,
// captured is true and consumed is 600; once that capture is reversed, they are false and 0.
bool BookStore::FindBooking(const std::string& hostlogkey, Booking& booking, int64_t& seq) {
    std::lock_guard<std::mutex> lock(dbMutex_);
    Statement find(findBooking_);
    find.Bind(1, hostlogkey);
    if (find.Step() != SQLITE_ROW) return false;
    seq = find.Int(0);
    booking = BookingFrom(find, 1);
    // Columns 14 to 16 follow seq and the 13 fields of the booking in kFindBooking.
    booking.reversed = find.Int(14) != 0;
    booking.captured = find.Int(15) != 0;
    booking.consumed = find.Int(16);
    return true;
}

// Gives seq and hostlogkey of the order's bookings, the oldest first. Reversed bookings are
// included, as the query does not look at the reversals.
std::vector<std::pair<int64_t, std::string>> BookStore::BookingsOfOrder(
    const std::string& orderid) {
    std::lock_guard<std::mutex> lock(dbMutex_);
    Statement keys(bookingsOfOrder_);
    keys.Bind(1, orderid);
    std::vector<std::pair<int64_t, std::string>> found;
    while (keys.Step() == SQLITE_ROW) found.emplace_back(keys.Int(0), keys.Text(1));
    return found;
}

// Sorted by id downwards, so the limit keeps the latest requests and the first element is the
// newest.
std::vector<RequestRecord> BookStore::RecentRequests(int limit) {
    std::lock_guard<std::mutex> lock(dbMutex_);
    Statement recent(db_,
                     "SELECT id, at, peer, mode, message, summary, result FROM requests "
                     "ORDER BY id DESC LIMIT ?");
    recent.Bind(1, static_cast<int64_t>(limit));
    std::vector<RequestRecord> found;
    while (recent.Step() == SQLITE_ROW) {
        RequestRecord r;
        r.id = recent.Int(0);
        r.at = recent.Text(1);
        r.peer = recent.Text(2);
        r.mode = recent.Text(3);
        r.message = recent.Text(4);
        r.summary = recent.Text(5);
        r.result = recent.Text(6);
        found.push_back(std::move(r));
    }
    return found;
}

// Pages by seq instead of by an offset: the caller passes the seq of the last row it got. If a
// page ends with seq 137, the next call with after = 137 goes on at the first higher one, whatever
// gaps lie between. Rows are appended to the vector, which is not cleared.
bool BookStore::BookingPage(int64_t after, int limit, std::vector<BookedRow>& rows,
                            std::string& error) {
    std::lock_guard<std::mutex> lock(dbMutex_);
    // A later booking that is not reversed counts against the one it refers
    // to, as the host state counts it.
    Statement page(db_, (std::string("SELECT ") + kBookingColumns +
                         ", booked_at,"
                         " EXISTS(SELECT 1 FROM reversals r WHERE r.hostlogkey = b.hostlogkey),"
                         " EXISTS(SELECT 1 FROM bookings c WHERE c.parent = b.hostlogkey"
                         "   AND c.family = 'card' AND c.type = 'capture'"
                         "   AND c.hostlogkey NOT IN (SELECT hostlogkey FROM reversals)),"
                         " COALESCE((SELECT SUM(c.amount) FROM bookings c"
                         "   WHERE c.parent = b.hostlogkey AND c.parent <> ''"
                         "   AND c.hostlogkey NOT IN (SELECT hostlogkey FROM reversals)), 0)"
                         " FROM bookings b WHERE seq > ? ORDER BY seq LIMIT ?")
                            .c_str());
    if (!page.Ok()) {
        error = SqlError("reading the bookings");
        return false;
    }
    page.Bind(1, after).Bind(2, static_cast<int64_t>(limit));
    int step;
    while ((step = page.Step()) == SQLITE_ROW) {
        BookedRow row;
        row.seq = page.Int(0);
        row.booking = BookingFrom(page, 1);
        // Column 14 is booked_at, the first one behind kBookingColumns; the three derived values
        // follow in 15 to 17.
        row.bookedAt = page.Text(14);
        row.booking.reversed = page.Int(15) != 0;
        row.booking.captured = page.Int(16) != 0;
        row.booking.consumed = page.Int(17);
        rows.push_back(std::move(row));
    }
    // On an error the rows read so far are still in the vector, so the result has to be checked
    // before they are used as a full page.
    if (step != SQLITE_DONE) {
        error = SqlError("reading the bookings");
        return false;
    }
    return true;
}

// Pages through the cards in the order of their tokens; the caller passes the last token it got as
// after. As in BookingPage, results are appended.
bool BookStore::PointBalances(const std::string& after, int limit, std::vector<CardBalance>& cards,
                              std::string& error) {
    std::lock_guard<std::mutex> lock(dbMutex_);
    // The view works the balance out on each read from the bookings that are not reversed: 500
    // starting points, a usage of 120 and a return of 20 give 400, and 520 once the usage is
    // reversed.
    Statement page(db_,
                   "SELECT token, card, balance FROM point_balances WHERE token > ? "
                   "ORDER BY token LIMIT ?");
    if (!page.Ok()) {
        error = SqlError("reading the point balances");
        return false;
    }
    page.Bind(1, after).Bind(2, static_cast<int64_t>(limit));
    int step;
    while ((step = page.Step()) == SQLITE_ROW)
        cards.push_back({page.Text(0), page.Text(1), page.Int(2)});
    if (step != SQLITE_DONE) {
        error = SqlError("reading the point balances");
        return false;
    }
    return true;
}

}  // namespace poshost
