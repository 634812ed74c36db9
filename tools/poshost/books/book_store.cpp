#include "tools/poshost/books/book_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tools/poshost/server/host_log.h"

namespace poshost {
namespace {

using nlohmann::json;

// The writer stores records that nobody waits for after this pause, or at
// once when this many are waiting.
constexpr int kWriterPauseMs = 5;
constexpr std::size_t kWriterBatch = 512;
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
    Statement(sqlite3* db, const char* sql) {
        sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr);
    }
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

    bool Ok() const { return statement_ != nullptr; }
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
    std::string Text(int column) const {
        const unsigned char* text = sqlite3_column_text(statement_, column);
        return text ? reinterpret_cast<const char*>(text) : "";
    }
    int64_t Int(int column) const { return sqlite3_column_int64(statement_, column); }

  private:
    sqlite3_stmt* statement_ = nullptr;
    bool owned_ = true;
};

constexpr const char* kInsertRequest =
    "INSERT INTO requests(id, at, peer, mode, message, summary, result) VALUES(?,?,?,?,?,?,?)";
constexpr const char* kInsertBooking =
    "INSERT INTO bookings(seq, hostlogkey, family, type, authcode, orderid, mid, tid, parent, "
    "token, card, vftcode, instalments, amount, booked_at, request_id) "
    "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
constexpr const char* kInsertReversal =
    "INSERT INTO reversals(seq, hostlogkey, reversed_at, request_id) VALUES(?,?,?,?)";
constexpr const char* kInsertCard =
    "INSERT OR IGNORE INTO cards(token, card, starting_points) VALUES(?,?,?)";
constexpr const char* kBookingColumns =
    "seq, hostlogkey, family, type, authcode, orderid, mid, tid, parent, token, card, vftcode, "
    "instalments, amount";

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

// The journal's form of the records (the same fields the tables have).
json BookingJson(const Booking& b) {
    return json{{"family", b.family},     {"type", b.type},       {"hostlogkey", b.hostlogkey},
                {"authcode", b.authcode}, {"orderid", b.orderid}, {"mid", b.mid},
                {"tid", b.tid},           {"parent", b.parent},   {"token", b.token},
                {"card", b.maskedCard},   {"vftcode", b.vftcode}, {"instalments", b.instalments},
                {"amount", b.amount}};
}

Booking BookingOfJson(const json& j) {
    Booking b;
    b.family = j.value("family", "");
    b.type = j.value("type", "");
    b.hostlogkey = j.value("hostlogkey", "");
    b.authcode = j.value("authcode", "");
    b.orderid = j.value("orderid", "");
    b.mid = j.value("mid", "");
    b.tid = j.value("tid", "");
    b.parent = j.value("parent", "");
    b.token = j.value("token", "");
    b.maskedCard = j.value("card", "");
    b.vftcode = j.value("vftcode", "");
    b.instalments = j.value("instalments", "");
    b.amount = j.value("amount", int64_t{0});
    return b;
}

// A dump that cannot throw: the texts are escaped already; anything else
// that is not UTF-8 is replaced rather than ending the host.
std::string Line(const json& event) {
    return event.dump(-1, ' ', false, json::error_handler_t::replace) + '\n';
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

BookStore::BookStore(HostLog* log) : log_(log) {}

BookStore::~BookStore() {
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        stopping_ = true;
    }
    queued_.notify_all();
    if (writer_.joinable()) writer_.join();
    {
        // Without a writer (never started) what is waiting is stored now.
        std::unique_lock<std::mutex> lock(queueMutex_);
        if (!queue_.empty()) CommitQueued(lock);
    }
    for (sqlite3_stmt* s :
         {insertRequest_, insertBooking_, insertReversal_, insertCard_, begin_, commit_, rollback_})
        sqlite3_finalize(s);
    if (checkpointer_) sqlite3_close(checkpointer_);
    if (db_) sqlite3_close(db_);
    if (journal_ >= 0) ::close(journal_);
}

void BookStore::Warn(const std::string& text) {
    if (log_) log_->Write(text);
}

std::string BookStore::SqlError(const char* what) const {
    return std::string(what) + ": " + (db_ ? sqlite3_errmsg(db_) : "no database");
}

bool BookStore::Exec(const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = std::string("the books: ") + (message ? message : sqlite3_errmsg(db_));
    sqlite3_free(message);
    return false;
}

bool BookStore::Open(const std::string& path, std::string& error) {
    const std::string name = path.empty() ? ":memory:" : path;
    durable_ = !path.empty();
    if (sqlite3_open_v2(name.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        error = "cannot open the books " + name + ": " + SqlError("sqlite");
        return false;
    }
    sqlite3_busy_timeout(db_, 5000);
    // WAL: readers (sqlite3 beside the host) never block the writer; NORMAL:
    // a commit is in the file when the call returns, so it survives the end
    // of the process (a power cut may lose the last transactions).
    if (!Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", error) ||
        !Exec(kSchema, error))
        return false;
    if (durable_) {
        // The WAL file is cut back to 64 MiB whenever it starts again.
        if (!Exec("PRAGMA wal_autocheckpoint=0; PRAGMA journal_size_limit=67108864;", error))
            return false;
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
            error = std::string("the books: ") + (message ? message : "cannot read them twice");
            sqlite3_free(message);
            return false;
        }
    }
    if (sqlite3_prepare_v2(db_, kInsertRequest, -1, &insertRequest_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, kInsertBooking, -1, &insertBooking_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, kInsertReversal, -1, &insertReversal_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, kInsertCard, -1, &insertCard_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, "BEGIN IMMEDIATE", -1, &begin_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, "COMMIT", -1, &commit_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, "ROLLBACK", -1, &rollback_, nullptr) != SQLITE_OK) {
        error = SqlError("the books");
        return false;
    }
    Statement last(db_, "SELECT COALESCE(MAX(id), 0) FROM requests");
    if (last.Step() == SQLITE_ROW) nextRequestId_ = last.Int(0) + 1;
    return true;
}

bool BookStore::AttachJournal(const std::string& path, std::string& error) {
    const BookTotals totals = Totals();
    if (totals.requests == 0 && totals.bookings == 0 && totals.reversals == 0 &&
        !ImportJournal(path, error))
        return false;
    journal_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (journal_ < 0) {
        error = "cannot write the journal " + path + ": " + std::strerror(errno);
        return false;
    }
    durable_ = true;
    return true;
}

bool BookStore::ImportJournal(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return true;  // nothing to import yet
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<json> events;
    std::size_t start = 0, good = 0;
    int number = 0;
    while (start < text.size()) {
        ++number;
        const std::size_t end = text.find('\n', start);
        const bool last =
            end == std::string::npos || text.find_first_not_of("\n", end) == std::string::npos;
        const std::string line =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        json event = json::parse(line, nullptr, false);
        const bool whole = end != std::string::npos && !event.is_discarded() && event.is_object();
        if (!line.empty() && !whole) {
            if (!last) {
                error = "journal line " + std::to_string(number) + " is not a JSON object";
                return false;
            }
            // A record cut short by the end of a run: the books never got it.
            Warn("journal " + path + ": line " + std::to_string(number) +
                 " is torn (the end of an interrupted write); dropped");
            if (::truncate(path.c_str(), static_cast<off_t>(good)) != 0) {
                error = "cannot cut the torn journal line " + path + ": " + std::strerror(errno);
                return false;
            }
            break;
        }
        if (whole) events.push_back(std::move(event));
        if (end == std::string::npos) break;
        start = end + 1;
        good = start;
    }
    if (!Exec("BEGIN IMMEDIATE", error)) return false;
    int64_t seq = 0;
    for (const json& event : events) {
        const std::string kind = event.value("event", "");
        ++seq;
        int step = SQLITE_DONE;
        if (kind == "book") {
            const Booking b = BookingOfJson(event.value("booking", json::object()));
            if (b.hostlogkey.empty()) continue;
            Statement insert(insertBooking_);
            insert.Bind(1, seq).Bind(2, b.hostlogkey).Bind(3, b.family).Bind(4, b.type);
            insert.Bind(5, b.authcode).Bind(6, b.orderid).Bind(7, b.mid).Bind(8, b.tid);
            insert.Bind(9, b.parent).Bind(10, b.token).Bind(11, b.maskedCard).Bind(12, b.vftcode);
            insert.Bind(13, b.instalments).Bind(14, b.amount).Bind(15, event.value("at", ""));
            if (event.contains("request")) insert.Bind(16, event.value("request", int64_t{0}));
            step = insert.Step();
        } else if (kind == "reverse") {
            Statement insert(insertReversal_);
            insert.Bind(1, seq)
                .Bind(2, event.value("hostlogkey", ""))
                .Bind(3, event.value("at", ""));
            if (event.contains("request")) insert.Bind(4, event.value("request", int64_t{0}));
            step = insert.Step();
        } else if (kind == "request") {
            Statement insert(insertRequest_);
            insert.Bind(1, event.value("id", int64_t{0})).Bind(2, event.value("at", ""));
            insert.Bind(3, event.value("peer", "")).Bind(4, event.value("mode", ""));
            insert.Bind(5, event.value("message", "")).Bind(6, event.value("summary", ""));
            insert.Bind(7, event.value("result", ""));
            step = insert.Step();
        } else if (kind == "card") {
            Statement insert(insertCard_);
            insert.Bind(1, event.value("token", "")).Bind(2, event.value("card", ""));
            insert.Bind(3, event.value("starting_points", int64_t{0}));
            step = insert.Step();
        }
        if (step != SQLITE_DONE && step != SQLITE_CONSTRAINT) {
            error = SqlError("importing the journal");
            std::string ignored;
            Exec("ROLLBACK", ignored);
            return false;
        }
    }
    if (!Exec("COMMIT", error)) return false;
    Statement last(db_, "SELECT COALESCE(MAX(id), 0) FROM requests");
    if (last.Step() == SQLITE_ROW) nextRequestId_ = last.Int(0) + 1;
    return true;
}

bool BookStore::Replay(const std::function<void(const BookEvent&)>& apply, std::string& error) {
    std::lock_guard<std::mutex> lock(dbMutex_);
    {
        Statement cards(db_, "SELECT token, card, starting_points FROM cards");
        while (cards.Step() == SQLITE_ROW) {
            BookEvent seed;
            seed.kind = BookEvent::Kind::Seed;
            seed.booking.token = cards.Text(0);
            seed.booking.maskedCard = cards.Text(1);
            seed.startingPoints = cards.Int(2);
            apply(seed);
        }
    }
    Statement events(db_, (std::string("SELECT 0, ") + kBookingColumns +
                           " FROM bookings UNION ALL SELECT 1, seq, hostlogkey, '', '', '', '', "
                           "'', '', '', '', '', '', '', 0 FROM reversals ORDER BY 2")
                              .c_str());
    if (!events.Ok()) {
        error = SqlError("reading the books");
        return false;
    }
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
    rebuild_ = std::move(rebuild);
}

void BookStore::Start() {
    if (!writer_.joinable()) writer_ = std::thread(&BookStore::Write, this);
}

int64_t BookStore::NextRequestId() {
    std::lock_guard<std::mutex> lock(queueMutex_);
    return nextRequestId_++;
}

uint64_t BookStore::Failures() const {
    std::lock_guard<std::mutex> lock(queueMutex_);
    return failures_;
}

bool BookStore::Store(const RequestRecord& record, const BookEvent* event, bool wait) {
    Unit unit;
    unit.record = record;
    if (event) unit.event = *event;
    std::shared_ptr<Pending> pending;
    if (wait) unit.pending = pending = std::make_shared<Pending>();
    std::unique_lock<std::mutex> lock(queueMutex_);
    queue_.push_back(std::move(unit));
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

void BookStore::CommitQueued(std::unique_lock<std::mutex>& lock) {
    committing_ = true;
    std::vector<Unit> batch;
    batch.swap(queue_);
    const uint64_t generation = generation_;
    lock.unlock();
    // Changes made on a state that has been rebuilt since are refused.
    std::vector<Unit> current;
    std::vector<Unit> stale;
    for (Unit& unit : batch)
        (unit.event && unit.event->generation < generation ? stale : current)
            .push_back(std::move(unit));
    std::string error;
    const bool stored = Commit(current, error);
    uint64_t newGeneration = generation;
    if (!stored) {
        Warn("the books could not store " + std::to_string(current.size()) +
             " records, none of their bookings is approved: " + error);
        if (rebuild_) newGeneration = rebuild_();
    }
    lock.lock();
    if (!stored) {
        ++failures_;
        generation_ = newGeneration;
    }
    for (Unit& unit : current)
        if (unit.pending) {
            unit.pending->done = true;
            unit.pending->stored = stored;
            unit.pending->settled.notify_one();
        }
    for (Unit& unit : stale)
        if (unit.pending) {
            unit.pending->done = true;
            unit.pending->settled.notify_one();
        }
    committing_ = false;
    for (Unit& unit : queue_)
        if (unit.pending) {
            unit.pending->settled.notify_one();  // the next transaction is its to run
            break;
        }
    idle_.notify_all();
}

void BookStore::Write() {
    std::unique_lock<std::mutex> lock(queueMutex_);
    auto checkpoint = std::chrono::steady_clock::now();
    for (;;) {
        if (checkpointer_ && std::chrono::steady_clock::now() - checkpoint >
                                 std::chrono::milliseconds(kCheckpointMs)) {
            lock.unlock();
            int frames = 0, copied = 0;
            sqlite3_wal_checkpoint_v2(checkpointer_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames,
                                      &copied);
            if (frames > kWalRestartFrames) {
                // While commits go on, a checkpoint never copies the frames
                // they add meanwhile, and the WAL would only grow. With the
                // commits held for the short rest, it copies everything, and
                // the next transaction starts the WAL from its beginning.
                std::lock_guard<std::mutex> held(dbMutex_);
                sqlite3_wal_checkpoint_v2(checkpointer_, nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                          nullptr, nullptr);
            }
            lock.lock();
            checkpoint = std::chrono::steady_clock::now();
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

bool BookStore::Execute(const Unit& unit, std::string& lines, std::string& error) {
    const RequestRecord& r = unit.record;
    {
        Statement insert(insertRequest_);
        insert.Bind(1, r.id).Bind(2, r.at).Bind(3, r.peer).Bind(4, r.mode).Bind(5, r.message);
        insert.Bind(6, r.summary).Bind(7, r.result);
        if (insert.Step() != SQLITE_DONE) {
            error = SqlError("storing a request");
            return false;
        }
    }
    if (journal_ >= 0)
        lines += Line(json{{"event", "request"},
                           {"id", r.id},
                           {"at", r.at},
                           {"peer", r.peer},
                           {"mode", r.mode},
                           {"message", r.message},
                           {"summary", r.summary},
                           {"result", r.result}});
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
        if (journal_ >= 0)
            lines += Line(json{
                {"event", "book"}, {"at", r.at}, {"request", r.id}, {"booking", BookingJson(b)}});
        if (!b.token.empty() && e.startingPoints >= 0) {
            Statement card(insertCard_);
            card.Bind(1, b.token).Bind(2, b.maskedCard).Bind(3, e.startingPoints);
            if (card.Step() != SQLITE_DONE) {
                error = SqlError("storing a card's points");
                return false;
            }
            if (journal_ >= 0 && sqlite3_changes(db_) > 0)
                lines += Line(json{{"event", "card"},
                                   {"token", b.token},
                                   {"card", b.maskedCard},
                                   {"starting_points", e.startingPoints}});
        }
    } else if (e.kind == BookEvent::Kind::Reverse) {
        Statement insert(insertReversal_);
        insert.Bind(1, e.seq).Bind(2, b.hostlogkey).Bind(3, r.at).Bind(4, r.id);
        if (insert.Step() != SQLITE_DONE) {
            error = SqlError("storing a reversal");
            return false;
        }
        if (journal_ >= 0)
            lines += Line(json{{"event", "reverse"},
                               {"at", r.at},
                               {"request", r.id},
                               {"hostlogkey", b.hostlogkey}});
    }
    return true;
}

bool BookStore::Commit(const std::vector<Unit>& batch, std::string& error) {
    if (batch.empty()) return true;
    std::lock_guard<std::mutex> lock(dbMutex_);
    if (Statement(begin_).Step() != SQLITE_DONE) {
        error = SqlError("starting a transaction");
        return false;
    }
    std::string lines;
    bool ok = true;
    for (const Unit& unit : batch)
        if (!(ok = Execute(unit, lines, error))) break;
    // The journal's lines go out inside the transaction: when they cannot be
    // written whole, the file is cut back and nothing is committed.
    off_t before = -1;
    if (ok && journal_ >= 0 && !lines.empty()) {
        struct stat status {};
        before = ::fstat(journal_, &status) == 0 ? status.st_size : -1;
        if (!WriteAll(journal_, lines)) {
            error = std::string("writing the journal: ") + std::strerror(errno);
            ok = false;
        }
    }
    if (ok && Statement(commit_).Step() != SQLITE_DONE) {
        error = SqlError("committing");
        ok = false;
    }
    if (!ok) {
        if (sqlite3_get_autocommit(db_) == 0) Statement(rollback_).Step();
        if (before >= 0 && ::ftruncate(journal_, before) != 0)
            error += std::string("; the journal could not be cut back: ") + std::strerror(errno);
    }
    return ok;
}

BookTotals BookStore::Totals() {
    std::lock_guard<std::mutex> lock(dbMutex_);
    BookTotals totals;
    Statement count(db_,
                    "SELECT (SELECT COUNT(*) FROM requests), (SELECT COUNT(*) FROM bookings), "
                    "(SELECT COUNT(*) FROM reversals)");
    if (count.Step() == SQLITE_ROW) {
        totals.requests = count.Int(0);
        totals.bookings = count.Int(1);
        totals.reversals = count.Int(2);
    }
    return totals;
}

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

}  // namespace poshost
