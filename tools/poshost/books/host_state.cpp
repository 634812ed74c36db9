/*
 * Decides on card, point and VFT requests against bookings and balances in memory, and applies an
 * approved change there at once. The change also goes back to the caller as a BookEvent to be
 * stored; with books attached, its seq stays in pending_ until Settled hears of the commit.
 * Bookings beyond a bound leave memory once their changes are committed, and FindLocked reads them
 * back when a request refers to them. Load and Rebuild replay the books through ApplyLocked.
 * mutex_ guards the state: the request methods take it, and helpers such as Book and Reverse
 * expect it held.
 */
#include "tools/poshost/books/host_state.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "tools/poshost/books/book_store.h"

namespace poshost {
namespace {

bool IsCard(const Booking& b, const char* type) {
    return b.family == "card" && b.type == type;
}

}  // namespace

HostState::HostState(int64_t initialPoints, size_t recentBookings)
    : initialPoints_(initialPoints),
      recentBookings_(recentBookings),
      random_(std::random_device{}()) {}

bool HostState::Load(BookStore& books, std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    books_ = &books;
    // Settled takes mutex_, while FindLocked reads the books with mutex_ held. The callback must
    // therefore run outside the books' lock, or the two threads could wait for each other.
    books.OnCommitted([this](const std::vector<int64_t>& seqs) { Settled(seqs); });
    replaying_ = true;
    const bool loaded = books.Replay([this](const BookEvent& event) { ApplyLocked(event); }, error);
    // Must come before the flag is cleared: ApplyLocked trims ahead of each event, so the last
    // booking is still in memory, and only during a replay is the bound 0.
    TrimLocked();
    replaying_ = false;
    return loaded;
}

// Throws away what was applied but not stored and replays the books. seeds_, eventSeq_ and
// sequence_ are kept, so the numbers of refused changes are not handed out again. Events made
// before carry a lower generation than the one returned, by which GroupCommit refuses them.
uint64_t HostState::Rebuild(BookStore& books) {
    std::lock_guard<std::mutex> lock(mutex_);
    bookings_.clear();
    arrivals_.clear();
    byOrder_.clear();
    balances_.clear();
    pending_.clear();  // the changes still on their way are refused
    std::string error;
    replaying_ = true;
    books.Replay([this](const BookEvent& event) { ApplyLocked(event); }, error);
    TrimLocked();
    replaying_ = false;
    return ++generation_;
}

int64_t HostState::NewEventSeqLocked() {
    const int64_t seq = ++eventSeq_;
    // Without books nobody would call Settled, and the set would only grow.
    if (books_) pending_.insert(seq);
    return seq;
}

void HostState::Settled(const std::vector<int64_t>& seqs) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int64_t seq : seqs) pending_.erase(seq);
    // The seqs just erased may have been what kept the oldest bookings in memory.
    TrimLocked();
}

void HostState::TouchLocked(const std::string& hostlogkey, int64_t seq) {
    auto found = bookings_.find(hostlogkey);
    if (found != bookings_.end()) found->second.changed = std::max(found->second.changed, seq);
}

// Lets bookings go in order of arrival until the bound is met. It stops at the first one with an
// uncommitted change, even if later ones could go, so memory may exceed the bound until the next
// commit. Pointers from FindLocked may dangle after this call.
void HostState::TrimLocked() {
    if (!books_) return;  // nowhere else to find them
    // A replay keeps none of what it reads: everything it read is committed
    // and found in the books when referred to. The bookings it kept would
    // fill the replaying thread's heap, which keeps its size once they have
    // left (a freed piece goes back to the heap it came from, and the heap
    // seldom shrinks), beside the heaps of the threads that book afterwards.
    const size_t bound = replaying_ ? 0 : recentBookings_;
    while (bookings_.size() > bound && !arrivals_.empty()) {
        auto oldest = bookings_.find(arrivals_.front());
        // A key that was entered twice has two places in arrivals_; the second finds nothing once
        // the first has let the booking go.
        if (oldest == bookings_.end()) {
            arrivals_.pop_front();
            continue;
        }
        // A change not yet committed would be missing from the books' copy.
        if (!pending_.empty() && oldest->second.changed >= *pending_.begin()) return;
        const Booking& b = oldest->second.booking;
        auto order = byOrder_.find(b.orderid);
        // Done before the erase, because b lives in the entry being erased. A key left behind here
        // would make bookings_.at() throw in FindByOrderLocked.
        if (order != byOrder_.end()) {
            auto& keys = order->second;
            keys.erase(std::remove(keys.begin(), keys.end(), b.hostlogkey), keys.end());
            if (keys.empty()) byOrder_.erase(order);
        }
        bookings_.erase(oldest);
        arrivals_.pop_front();
    }
}

// A card's balance before its first booking: its seed, else the initial points.
int64_t HostState::StartingBalanceLocked(const std::string& token) const {
    auto seeded = seeds_.find(token);
    return seeded != seeds_.end() ? seeded->second : initialPoints_;
}

// Creates the card's entry on first use, which fixes its starting balance: a seed set later no
// longer changes it.
int64_t& HostState::BalanceLocked(const std::string& token) {
    auto found = balances_.find(token);
    if (found != balances_.end()) return found->second;
    return balances_[token] = StartingBalanceLocked(token);
}

// The reading counterpart of BalanceLocked: it makes no entry, so asking for a card's balance does
// not stop a later seed from counting.
int64_t HostState::BalanceOfLocked(const std::string& token) const {
    auto found = balances_.find(token);
    return found != balances_.end() ? found->second : StartingBalanceLocked(token);
}

void HostState::ApplyLocked(const BookEvent& event) {
    // A replay lets every booking go as it goes: the heap would keep the
    // pages of every booking otherwise.
    if (replaying_) TrimLocked();
    // New seqs go on after the largest one replayed: after events up to 57 the next change gets
    // 58.
    eventSeq_ = std::max(eventSeq_, event.seq);
    switch (event.kind) {
        case BookEvent::Kind::Book:
            ApplyBooking(event.booking, event.seq);
            break;
        case BookEvent::Kind::Reverse:
            ApplyReversal(event.booking.hostlogkey, &event.booking, event.seq);
            break;
        case BookEvent::Kind::Seed:
            seeds_[event.booking.token] = event.startingPoints;
            break;
    }
}

// Undoes a booking's effect on its card's balance and on its parent. A live reversal passes null
// for stored, as its target is in memory; a replay passes the booking from the event. One already
// marked reversed is left alone, so its amount is not given back twice.
void HostState::ApplyReversal(const std::string& hostlogkey, const Booking* stored, int64_t seq) {
    Booking* kept = FindLocked(hostlogkey);
    if (kept) {
        if (kept->reversed) return;
        kept->reversed = true;
        TouchLocked(hostlogkey, seq);
    }
    // A replayed reversal of a booking that has left memory still changes
    // the balance and whatever of its parent is in memory.
    const Booking* b = kept ? kept : (stored && !stored->family.empty() ? stored : nullptr);
    if (!b) return;
    if (b->family == "point" && b->type == "usage") BalanceLocked(b->token) += b->amount;
    if (b->family == "point" && b->type == "return") BalanceLocked(b->token) -= b->amount;
    if (Booking* parent = FindLocked(b->parent)) {
        // Frees the amount on the parent again: a sale of 100 with a return of 30 has consumed 30,
        // and reversing the return brings it back to 0. For a capture the authorisation can also
        // be captured anew.
        parent->consumed -= b->amount;
        if (IsCard(*b, "capture")) parent->captured = false;
        TouchLocked(b->parent, seq);
    }
}

// Enters a booking, live or replayed: moves the point balance, charges the amount to the parent's
// consumed and indexes the booking by key and order id. A booking without a key is dropped, since
// nothing could refer to it.
void HostState::ApplyBooking(Booking b, int64_t seq) {
    // Only what the books keep: the running figures start afresh.
    b.consumed = 0;
    b.captured = false;
    b.reversed = false;
    if (b.hostlogkey.empty()) return;
    const std::string digits =
        b.hostlogkey.substr(b.hostlogkey.size() > 7 ? b.hostlogkey.size() - 7 : 0);
    // The last seven characters of the key are its sequence, so new keys go on after those in the
    // books: a key ending in 0000042 makes the next one 43 or higher.
    sequence_ = std::max<uint64_t>(sequence_, std::strtoull(digits.c_str(), nullptr, 10));
    Booking* parent = FindLocked(b.parent);
    if (b.family == "point" && b.type == "usage") BalanceLocked(b.token) -= b.amount;
    if (b.family == "point" && b.type == "return") BalanceLocked(b.token) += b.amount;
    if (parent) {
        parent->consumed += b.amount;
        if (IsCard(b, "capture")) parent->captured = true;
        TouchLocked(b.parent, seq);
    }
    if (!b.orderid.empty()) byOrder_[b.orderid].push_back(b.hostlogkey);
    // Copied first, because b is moved away in the same call that needs the key.
    std::string key = b.hostlogkey;
    arrivals_.push_back(key);
    // The second seq is the last change: a new booking cannot leave memory before its own event is
    // committed.
    bookings_.insert_or_assign(std::move(key), Kept{std::move(b), seq, seq});
}

// Finds a booking in memory or brings it back from the books, as the newest arrival. It only adds
// and never trims, so pointers from earlier lookups stay usable until TrimLocked runs.
Booking* HostState::FindLocked(const std::string& hostlogkey) {
    if (hostlogkey.empty()) return nullptr;
    auto found = bookings_.find(hostlogkey);
    if (found != bookings_.end()) return &found->second.booking;
    // A replay applies the books in order: what has left memory is complete
    // in the books, where it is read when next needed.
    if (!books_ || replaying_) return nullptr;
    Kept kept;
    if (!books_->FindBooking(hostlogkey, kept.booking, kept.seq)) return nullptr;
    // Not entered in byOrder_: the booking came from the books, where BookingsOfOrder finds it.
    arrivals_.push_back(hostlogkey);
    return &bookings_.emplace(hostlogkey, std::move(kept)).first->second.booking;
}

Booking* HostState::FindByOrderLocked(const std::string& orderid,
                                      const std::vector<std::string>& types,
                                      const std::string& family) {
    // The bookings under the order id in the order the host made them: those
    // in the books, and those in memory that may not be committed yet.
    std::vector<std::pair<int64_t, std::string>> keys;
    if (books_) keys = books_->BookingsOfOrder(orderid);
    auto inMemory = byOrder_.find(orderid);
    if (inMemory != byOrder_.end()) {
        for (const std::string& key : inMemory->second) {
            const int64_t seq = bookings_.at(key).seq;
            // A committed booking may still be in memory too; it is listed once.
            if (std::find(keys.begin(), keys.end(), std::make_pair(seq, key)) == keys.end())
                keys.emplace_back(seq, key);
        }
    }
    std::sort(keys.begin(), keys.end());
    Booking* latest = nullptr;
    // The newest booking of a fitting type that still stands; else the newest
    // reversed one, so that the refusal can say it is reversed already.
    for (auto entry = keys.rbegin(); entry != keys.rend(); ++entry) {
        const std::string* key = &entry->second;
        Booking* b = FindLocked(*key);
        if (!b || b->family != family ||
            std::find(types.begin(), types.end(), b->type) == types.end())
            continue;
        // With a sale at seq 10 that stands and one at seq 20 that is reversed, the result is seq
        // 10. If both are reversed it is seq 20, which Reverse then refuses with 95.
        if (!b->reversed) return b;
        if (!latest) latest = b;
    }
    return latest;
}

void HostState::SkipKeysPast(uint64_t sequence) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only ever raises the sequence, so a smaller number cannot bring used keys back.
    sequence_ = std::max(sequence_, sequence);
}

std::string HostState::NewHostLogKey(bool pointKey) {
    // Ten digits of the booking time (year to minute), "P" for the point
    // family or "0", and a seven-digit sequence.
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[16];
    std::strftime(stamp, sizeof stamp, "%y%m%d%H%M", &utc);
    char key[32];
    // Wraps to 0 after 9999999, because %07llu sets a least width only and an eighth digit would
    // lengthen the key.
    sequence_ = (sequence_ + 1) % 10000000;
    std::snprintf(key, sizeof key, "%s%c%07llu", stamp, pointKey ? 'P' : '0',
                  static_cast<unsigned long long>(sequence_));
    return key;
}

// Codes may repeat: bookings are found by key or order id, and the code is only compared
// afterwards.
std::string HostState::NewAuthcode() {
    static const char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::uniform_int_distribution<int> pick(0, 35);
    std::string code;
    for (int i = 0; i < 6; ++i) code += kAlphabet[pick(random_)];
    return code;
}

StateResult HostState::Refuse(const char* code, const char* reason) {
    StateResult result;
    result.refusal = {code, reason};
    return result;
}

// The common end of every approved booking: gives it a key, makes the event to store and applies
// it to memory before the commit. If the commit fails, Rebuild takes it out again. Callers copy
// what they need from the original first, as the trim at the end may erase it.
StateResult HostState::Book(Booking booking, const std::string& family, bool newAuthcode) {
    booking.family = family;
    booking.hostlogkey = NewHostLogKey(family == "point");
    if (newAuthcode) booking.authcode = NewAuthcode();
    StateResult result;
    result.approved = true;
    BookEvent event;
    event.kind = BookEvent::Kind::Book;
    event.seq = NewEventSeqLocked();
    event.generation = generation_;
    if (family == "point" && !booking.token.empty())
        event.startingPoints = StartingBalanceLocked(booking.token);
    event.booking = booking;
    const int64_t seq = event.seq;
    result.event = std::move(event);
    ApplyBooking(booking, seq);
    // As it now stands in the books: nothing of it consumed, captured or reversed.
    result.booking = std::move(booking);
    result.booking.consumed = 0;
    result.booking.captured = false;
    result.booking.reversed = false;
    if (!result.booking.token.empty()) result.balance = BalanceLocked(result.booking.token);
    TrimLocked();
    return result;
}

StateResult HostState::Authorise(const Booking& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    Booking b = request;
    b.type = "auth";
    return Book(b, "card", true);
}

StateResult HostState::Sale(const Booking& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    Booking b = request;
    b.type = "sale";
    return Book(b, "card", true);
}

// An authorisation is captured once, even in part: after 60 of 100 a second capture is refused
// with 94, until the first is reversed. An amount of 0 captures the whole authorisation.
StateResult HostState::Capture(const std::string& hostlogkey, const std::string& authcode,
                               int64_t amount, const Booking& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    Booking* auth = FindLocked(hostlogkey);
    if (!auth || auth->family != "card" || auth->authcode != authcode)
        return Refuse("12", "ORIGINAL TRANSACTION NOT FOUND");
    if (auth->type != "auth") return Refuse("58", "ONLY AN AUTHORISATION CAN BE CAPTURED");
    if (auth->reversed) return Refuse("95", "ORIGINAL TRANSACTION REVERSED");
    if (auth->captured) return Refuse("94", "ALREADY CAPTURED");
    if (amount > auth->amount) return Refuse("13", "AMOUNT ABOVE THE AUTHORISATION");
    Booking b = request;
    b.type = "capture";
    b.amount = amount == 0 ? auth->amount : amount;
    b.parent = auth->hostlogkey;
    b.orderid = auth->orderid;
    b.maskedCard = auth->maskedCard;
    b.authcode = auth->authcode;  // a capture keeps the authorisation's code
    return Book(b, "card", false);
}

StateResult HostState::Return(const std::string& hostlogkey, const std::string& authcode,
                              int64_t amount, const Booking& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    Booking* original = FindLocked(hostlogkey);
    if (!original || original->family != "card" || original->authcode != authcode)
        return Refuse("12", "ORIGINAL TRANSACTION NOT FOUND");
    if (original->type != "sale" && original->type != "capture")
        return Refuse("58", "ONLY A SALE OR CAPTURE CAN BE RETURNED");
    if (original->reversed) return Refuse("95", "ORIGINAL TRANSACTION REVERSED");
    // Of a sale of 100 with 30 returned, 70 can still be returned and 71 is refused. Unlike in
    // Capture, 0 does not mean the whole amount.
    if (amount <= 0 || amount > original->amount - original->consumed)
        return Refuse("13", "AMOUNT ABOVE WHAT REMAINS TO RETURN");
    Booking b = request;
    b.type = "return";
    b.amount = amount;
    b.parent = original->hostlogkey;
    b.orderid = original->orderid;
    b.maskedCard = original->maskedCard;
    return Book(b, "card", true);
}

StateResult HostState::Reverse(Booking& target) {
    if (target.reversed) return Refuse("95", "ALREADY REVERSED");
    // Later bookings must be reversed first, a return before its sale. captured is asked
    // separately because capturing an authorisation of amount 0 leaves consumed at 0.
    if (target.consumed > 0 || target.captured)
        return Refuse("58", "LATER TRANSACTIONS REFER TO IT");
    StateResult result;
    result.approved = true;
    BookEvent event;
    event.kind = BookEvent::Kind::Reverse;
    event.seq = NewEventSeqLocked();
    event.generation = generation_;
    event.booking.hostlogkey = target.hostlogkey;
    const int64_t seq = event.seq;
    result.event = std::move(event);
    ApplyReversal(target.hostlogkey, nullptr, seq);
    // Copied before TrimLocked, which may erase the booking that target refers to.
    result.booking = target;
    if (!target.token.empty()) result.balance = BalanceLocked(target.token);
    TrimLocked();
    return result;
}

StateResult HostState::ReverseCard(const std::string& reversalCode, const std::string& reference,
                                   bool referenceIsOrderId) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> types;
    if (reversalCode == "75")
        types = {"auth", "sale"};
    else if (reversalCode == "77")
        types = {"capture"};
    else if (reversalCode == "67")
        types = {"return"};
    else
        return Refuse("30", "UNKNOWN REVERSAL CODE");
    Booking* target =
        referenceIsOrderId ? FindByOrderLocked(reference, types, "card") : FindLocked(reference);
    if (!target || target->family != "card") return Refuse("12", "ORIGINAL TRANSACTION NOT FOUND");
    // Reached with a misfit only for a host log key: the search by order id has already left out
    // the other types.
    if (std::find(types.begin(), types.end(), target->type) == types.end())
        return Refuse("58", "REVERSAL CODE DOES NOT FIT THE TRANSACTION");
    return Reverse(*target);
}

void HostState::SeedBalance(const std::string& token, int64_t points) {
    std::lock_guard<std::mutex> lock(mutex_);
    seeds_[token] = points;
}

int64_t HostState::PointBalance(const std::string& token) {
    std::lock_guard<std::mutex> lock(mutex_);
    return BalanceOfLocked(token);
}

// Takes no lock itself: PointBalance does, and a std::mutex must not be locked twice by one
// thread. A card without bookings is approved with its starting balance.
StateResult HostState::PointInquiry(const std::string& token) {
    StateResult result;
    result.approved = true;
    result.balance = PointBalance(token);
    return result;
}

StateResult HostState::PointUsage(const std::string& token, int64_t points,
                                  const Booking& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (points <= 0) return Refuse("13", "INVALID AMOUNT");
    // Checked under the same lock as the booking, so two usages at once cannot spend the same
    // points. Using the exact balance is allowed and leaves 0.
    if (points > BalanceLocked(token)) return Refuse("51", "INSUFFICIENT POINTS");
    Booking b = request;
    b.type = "usage";
    b.token = token;
    b.amount = points;
    return Book(b, "point", false);
}

StateResult HostState::PointReturn(const std::string& hostlogkey, int64_t points,
                                   const Booking& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    Booking* usage = FindLocked(hostlogkey);
    if (!usage || usage->family != "point") return Refuse("12", "ORIGINAL TRANSACTION NOT FOUND");
    if (usage->type != "usage") return Refuse("58", "ONLY A POINT USAGE CAN BE RETURNED");
    if (usage->reversed) return Refuse("95", "ORIGINAL TRANSACTION REVERSED");
    if (points <= 0 || points > usage->amount - usage->consumed)
        return Refuse("13", "AMOUNT ABOVE WHAT REMAINS TO RETURN");
    Booking b = request;
    b.type = "return";
    // The points go back to the card that spent them, whatever card the request carries.
    b.token = usage->token;
    b.maskedCard = usage->maskedCard;
    b.orderid = usage->orderid;
    b.amount = points;
    b.parent = usage->hostlogkey;
    return Book(b, "point", false);
}

// By order id the newest booking that stands goes first. After a usage and its return, one call
// reverses the return, which sets the usage's consumed back, and a second call reverses the usage.
StateResult HostState::ReversePoints(const std::string& reference, bool referenceIsOrderId) {
    std::lock_guard<std::mutex> lock(mutex_);
    Booking* target = referenceIsOrderId
                          ? FindByOrderLocked(reference, {"usage", "return"}, "point")
                          : FindLocked(reference);
    if (!target || target->family != "point") return Refuse("12", "ORIGINAL TRANSACTION NOT FOUND");
    return Reverse(*target);
}

StateResult HostState::VftSale(const Booking& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    Booking b = request;
    b.type = "sale";
    return Book(b, "vft", true);
}

StateResult HostState::ReverseVft(const std::string& reference, const std::string& authcode,
                                  bool referenceIsOrderId) {
    std::lock_guard<std::mutex> lock(mutex_);
    Booking* target = referenceIsOrderId ? FindByOrderLocked(reference, {"sale", "66"}, "vft")
                                         : FindLocked(reference);
    // The code is compared only when the reference is a host log key; an order id is matched
    // without it.
    if (!target || target->family != "vft" || (!referenceIsOrderId && target->authcode != authcode))
        return Refuse("12", "ORIGINAL TRANSACTION NOT FOUND");
    return Reverse(*target);
}

StateResult HostState::VftFollowUp(const std::string& hostlogkey, const std::string& authcode,
                                   int64_t amount, const Booking& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    Booking* sale = FindLocked(hostlogkey);
    if (!sale || sale->family != "vft" || sale->authcode != authcode)
        return Refuse("12", "ORIGINAL TRANSACTION NOT FOUND");
    if (sale->type != "sale") return Refuse("58", "ONLY A VFT SALE CAN BE REFERRED TO");
    if (sale->reversed) return Refuse("95", "ORIGINAL TRANSACTION REVERSED");
    const int64_t remaining = sale->amount - sale->consumed;
    // The second test catches an amount of 0 on a used-up sale, which the first lets through. With
    // 40 of 100 consumed, 0 books the remaining 60 and 61 is refused.
    if (amount > remaining || remaining <= 0) return Refuse("13", "AMOUNT ABOVE WHAT REMAINS");
    Booking b = request;
    b.type = "66";
    b.amount = amount == 0 ? remaining : amount;
    b.parent = sale->hostlogkey;
    b.orderid = sale->orderid;
    b.maskedCard = sale->maskedCard;
    b.token = sale->token;
    b.vftcode = sale->vftcode;
    b.instalments = sale->instalments;
    return Book(b, "vft", true);
}

// Copies what is in memory under the lock; with books attached, bookings that have left memory are
// not in it. A seeded card is listed with its seed only while it has no entry in balances_, so no
// card appears twice.
BooksSnapshot HostState::Books() {
    BooksSnapshot books;
    std::lock_guard<std::mutex> lock(mutex_);
    books.bookings.reserve(bookings_.size());
    for (const auto& entry : bookings_) books.bookings.push_back(entry.second.booking);
    for (const auto& [token, points] : seeds_)
        if (!balances_.count(token)) books.balances.emplace_back(token, points);
    for (const auto& entry : balances_) books.balances.push_back(entry);
    return books;
}

}  // namespace poshost
