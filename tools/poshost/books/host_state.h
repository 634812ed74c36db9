#ifndef POSHOST_HOST_STATE_H
#define POSHOST_HOST_STATE_H

// What the host remembers between connections: the booked card, point and
// VFT transactions under their host log keys, and the point balance of each
// card. Every change is one event (BookEvent), which the operation applies at
// once and hands back for the books (BookStore) to store; the same events
// rebuild the state from the books. Once loaded from books, the state keeps
// only a bounded set of recent bookings in memory and finds older ones in the
// books, with what later bookings made of them, so that its memory stays flat
// under a long run; a booking leaves memory only once every change to it is
// committed. A replay of the books keeps none of them in memory. Safe to call from any thread. Card
// numbers are never kept: a card is known by a keyed digest (CardToken) and by its masked form.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace poshost {

class BookStore;

// A refusal of the host: two-digit answer code and the reason in words.
struct Refusal {
    std::string code;
    std::string reason;
};

struct Booking {
    std::string family;  // "card", "point", "vft"
    std::string type;    // card: auth, sale, capture, return; point: usage, return; vft: sale, 66
    std::string hostlogkey, authcode, orderid, mid, tid;
    std::string parent;  // host log key of the transaction this one refers to
    std::string token;   // card digest (point and vft bookings)
    std::string maskedCard;
    std::string vftcode, instalments;
    int64_t amount = 0;    // minor units; points for the point family
    int64_t consumed = 0;  // captured, returned or referred-to part of amount
    bool captured = false;
    bool reversed = false;
};

// One change of the books, in the order the host made it.
struct BookEvent {
    enum class Kind {
        Book,     // booking: the new booking
        Reverse,  // booking: only the host log key of the reversed one
        Seed,     // read from the books only: a card's starting point balance
    };
    Kind kind = Kind::Book;
    int64_t seq = 0;  // the order of the changes
    Booking booking;
    int64_t startingPoints = -1;  // point bookings: the card's balance before its first one
    uint64_t generation = 0;      // of the state that made it (HostState::Rebuild)
};

// The outcome of one state operation: a refusal, or the booking it made or
// changed (with the card's point balance after it) and the event to store.
struct StateResult {
    bool approved = false;
    Refusal refusal;
    Booking booking;
    int64_t balance = 0;
    std::optional<BookEvent> event;
};

// The state as it stands: the bookings in memory (all of them without books,
// else the recent ones), and the point balance of every card the host knows
// (by its digest).
struct BooksSnapshot {
    std::vector<Booking> bookings;
    std::vector<std::pair<std::string, int64_t>> balances;
};

// How many bookings the state keeps in memory once it has books (about
// 1 KiB each): far more than the tills refer back to in a day's run.
constexpr size_t kRecentBookings = 20000;

class HostState {
  public:
    // initialPoints: balance of a card the host has not seen before;
    // recentBookings: the bookings kept in memory once the state has books.
    explicit HostState(int64_t initialPoints, size_t recentBookings = kRecentBookings);

    // Replays the books into this state, which from then on looks up in them
    // the bookings that have left its memory; false with a reason. The books
    // must outlive the state's use.
    bool Load(BookStore& books, std::string& error);
    // Forgets every booking and replays the books again (after they failed to
    // store a change that this state had made); the new generation.
    uint64_t Rebuild(BookStore& books);

    // Card transactions. amount in minor units.
    StateResult Authorise(const Booking& request);
    StateResult Sale(const Booking& request);
    StateResult Capture(const std::string& hostlogkey, const std::string& authcode, int64_t amount,
                        const Booking& request);
    StateResult Return(const std::string& hostlogkey, const std::string& authcode, int64_t amount,
                       const Booking& request);
    // reversalCode "75" (authorisation or sale), "77" (capture), "67" (return).
    StateResult ReverseCard(const std::string& reversalCode, const std::string& reference,
                            bool referenceIsOrderId);

    // Point transactions; one point is worth one minor unit.
    StateResult PointInquiry(const std::string& token);
    StateResult PointUsage(const std::string& token, int64_t points, const Booking& request);
    StateResult PointReturn(const std::string& hostlogkey, int64_t points, const Booking& request);
    StateResult ReversePoints(const std::string& reference, bool referenceIsOrderId);
    // A card's balance as it stands (for the card answers' point fields).
    int64_t PointBalance(const std::string& token);
    // Sets a card's balance (the test cards start with their own).
    void SeedBalance(const std::string& token, int64_t points);

    // VFT transactions.
    StateResult VftSale(const Booking& request);
    StateResult ReverseVft(const std::string& reference, const std::string& authcode,
                           bool referenceIsOrderId);
    StateResult VftFollowUp(const std::string& hostlogkey, const std::string& authcode,
                            int64_t amount, const Booking& request);

    BooksSnapshot Books();
    // The host log keys go on after this sequence (one written to the
    // journal but never committed), so that no key is given twice.
    void SkipKeysPast(uint64_t sequence);

  private:
    StateResult Refuse(const char* code, const char* reason);
    StateResult Book(Booking booking, const std::string& keyType, bool newAuthcode);
    // In memory, else (outside a replay) from the books, then kept in memory.
    Booking* FindLocked(const std::string& hostlogkey);
    Booking* FindByOrderLocked(const std::string& orderid, const std::vector<std::string>& types,
                               const std::string& family);
    std::string NewHostLogKey(bool pointKey);
    std::string NewAuthcode();
    int64_t StartingBalanceLocked(const std::string& token) const;
    int64_t& BalanceLocked(const std::string& token);
    int64_t BalanceOfLocked(const std::string& token) const;  // reads, adds no entry
    void ApplyLocked(const BookEvent& event);
    void ApplyBooking(Booking b, int64_t seq);  // as a stored booking would
    // stored: the reversed booking as the books hold it (a replay), or null.
    void ApplyReversal(const std::string& hostlogkey, const Booking* stored, int64_t seq);
    StateResult Reverse(Booking& target);
    int64_t NewEventSeqLocked();
    void TouchLocked(const std::string& hostlogkey, int64_t seq);
    // Lets the oldest bookings leave memory down to the bound, as far as
    // every change to them is committed.
    void TrimLocked();
    void Settled(const std::vector<int64_t>& seqs);  // committed events

    // One lock over the books: the balance reads are too short to share it
    // (a reader-preferring shared lock starves the bookings). Bookings are
    // found by key only, so hashed maps serve (their entries stay put).
    std::mutex mutex_;
    int64_t initialPoints_;
    struct Kept {
        Booking booking;
        int64_t seq = 0;      // of its booking event
        int64_t changed = 0;  // the last event that changed it (0: read from the books)
    };
    std::unordered_map<std::string, Kept> bookings_;
    // The bookings' keys in the order they came into memory, oldest first.
    std::deque<std::string> arrivals_;
    // Order id -> the keys of the bookings made under it that are in memory.
    std::unordered_map<std::string, std::vector<std::string>> byOrder_;
    size_t recentBookings_;
    BookStore* books_ = nullptr;  // once loaded
    bool replaying_ = false;
    std::set<int64_t> pending_;  // events handed out, not yet committed
    std::unordered_map<std::string, int64_t> balances_;
    std::unordered_map<std::string, int64_t> seeds_;
    uint64_t sequence_ = 0;  // of the host log keys
    int64_t eventSeq_ = 0;   // of the events
    uint64_t generation_ = 0;
    std::mt19937_64 random_;
};

}  // namespace poshost

#endif
