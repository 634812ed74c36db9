/*
 * Turns one handled request into a display record and keeps the newest records in memory for its
 * readers. RecordOf or UnreadableRecord builds the record, Publish gives it an id and a version,
 * and Finish later adds the timing under that id. Both draw on one change counter, so a reader can
 * pass the highest version it has seen to WaitForChange and then to ChangedSince. One mutex guards
 * records, counts and per-second figures, and readers get copies.
 */
#include "tools/poshost/server/transaction_feed.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "tools/poshost/messages/field_table.h"

namespace poshost {
namespace {

// Per-second figures are kept for this long.
constexpr int kKeptSeconds = 600;

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The first of the names that the trace holds a value for.
std::string FirstOf(const std::vector<TracedField>& fields,
                    std::initializer_list<const char*> names) {
    // The order of names outranks the order of fields, and a match with an empty value still ends
    // the search.
    for (const char* name : names)
        for (const TracedField& field : fields)
            if (std::strcmp(field.name, name) == 0) return Trimmed(field.value);
    return std::string();
}

// An amount as digits without the leading zeros.
std::string PlainAmount(const std::string& digits) {
    // "000000012345" becomes "12345" and "0000" becomes "0"; an empty text stays empty, so a
    // missing amount does not show as zero.
    const auto first = digits.find_first_not_of('0');
    if (digits.empty()) return digits;
    return first == std::string::npos ? "0" : digits.substr(first);
}

// The result code the library reports for an answer sent under this fault.
std::string ExpectedResult(const Outcome& outcome, const std::string& mode, bool answered) {
    const bool envelope = mode == "envelope";
    // Silence and Close are settled without looking at answered. Split and Delay still deliver the
    // answer, so they share the plain case at the end.
    switch (outcome.fault) {
        case Fault::Silence:
            return "121";
        case Fault::Close:
            return "115";
        case Fault::BadLrc:
            return envelope ? "106" : "103";
        case Fault::Truncate:
            // A plain frame is cut before its end, an envelope in half.
            return envelope ? "301" : "103";
        case Fault::None:
        case Fault::Split:
        case Fault::Delay:
            break;
    }
    return answered ? "100" : "115";
}

}  // namespace

std::string DeliveryOf(const Outcome& outcome, bool answered) {
    if (!answered) return "closed without an answer (none made)";
    switch (outcome.fault) {
        case Fault::None:
            return "answered";
        case Fault::Silence:
            return "no answer: held until the terminal closed";
        case Fault::Close:
            return "closed without an answer";
        case Fault::Split:
            return "answered in two segments";
        case Fault::BadLrc:
            return "answered with a wrong LRC";
        case Fault::Delay:
            return "answered after a pause";
        case Fault::Truncate:
            return "sent the answer cut short, then closed";
    }
    return "answered";
}

TransactionRecord RecordOf(const HandledRequest& handled, const DecodedRequest& request,
                           FieldTrace& trace, const std::string& peer) {
    TransactionRecord r;
    // The facts are looked up while the fields are still in the trace; TakeRequest and TakeAnswer
    // move them out and so have to come last.
    const auto& in = trace.Request();
    const auto& out = trace.Answer();
    const Outcome& o = handled.outcome;
    r.kind = handled.message.empty() ? "unreadable" : handled.message;
    r.mode = request.mode;
    r.peer = peer;
    r.mid = FirstOf(in, {"mid"});
    if (r.mid.empty()) r.mid = request.mid;
    r.tid = FirstOf(in, {"tid"});
    r.card = FirstOf(in, {"ccno"});
    r.amount = PlainAmount(FirstOf(in, {"amount"}));
    r.currency = FirstOf(in, {"currency"});
    r.rule = o.rule;
    r.fault = o.fault == Fault::None ? "" : FaultName(o.fault);
    const bool answered = !handled.answer.empty();
    // The kind of answer decides where code and text come from; a text answer leaves code empty,
    // which the result tests below rely on.
    if (o.answer == Outcome::Answer::HostError) {
        r.code = "TVXERR";
        // Several code and text fields are joined in field order: code 12, text A, code 13, text B
        // gives "12 A; 13 B".
        for (const TracedField& field : out)
            if (std::strcmp(field.name, "code") == 0 || std::strcmp(field.name, "text") == 0)
                r.text += (r.text.empty()                         ? ""
                           : std::strcmp(field.name, "code") == 0 ? "; "
                                                                  : " ") +
                          Trimmed(field.value);
    } else if (o.answer == Outcome::Answer::Text) {
        r.text = o.text;
    } else {
        r.code = FirstOf(out, {"answerCode", "responseCode", "ResponseCode"});
        r.text = FirstOf(out, {"text", "responseText", "ResponseText"});
    }
    // The first match wins, so the order matters: a fault hides even an approving code, and a
    // missing answer is told apart before the code is looked at.
    if (!r.fault.empty())
        r.result = "fault";
    else if (!answered)
        r.result = "no-answer";
    else if (o.answer == Outcome::Answer::HostError)
        r.result = "host-error";
    else if (r.code == "00" || r.code == "SA")
        r.result = "approved";
    else if (r.code == "01")
        r.result = "referral";
    else if (o.answer == Outcome::Answer::Text)
        r.result = "text";
    else
        r.result = "declined";
    if (r.result == "approved" && r.text.empty()) {
        const std::string authcode = FirstOf(out, {"authcode"});
        r.text = authcode.empty() ? "APPROVED" : "APPROVED " + authcode;
    }
    r.expected = ExpectedResult(o, request.mode, answered);
    r.delivery = DeliveryOf(o, answered);
    r.expiryCheck = trace.ExpiryCheck();
    r.request = trace.TakeRequest();
    r.answer = trace.TakeAnswer();
    return r;
}

// There is no outcome to consult, so the values are fixed; result and expected match what RecordOf
// gives for an unanswered request without a fault.
TransactionRecord UnreadableRecord(const std::string& mode, const std::string& peer,
                                   const std::string& error) {
    TransactionRecord r;
    r.kind = "unreadable";
    r.mode = mode;
    r.peer = peer;
    r.result = "no-answer";
    r.text = error;
    r.expected = "115";
    r.delivery = "closed without an answer";
    return r;
}

// A capacity of 0 becomes 1, so that Publish never drops the record it has just added.
TransactionFeed::TransactionFeed(std::size_t capacity) : capacity_(capacity ? capacity : 1) {}

uint64_t TransactionFeed::Publish(TransactionRecord record) {
    uint64_t id;
    {
        // Id and place in the deque are given under one lock, which keeps the ids in records_
        // consecutive; FindLocked depends on that.
        std::lock_guard<std::mutex> lock(mutex_);
        id = nextId_++;
        record.id = id;
        record.version = ++version_;
        record.timeMs = NowMs();
        // Counted before the record is moved from, and not taken back when the record is later
        // dropped.
        ++byKind_[record.kind];
        ++byResult_[record.result];
        ++total_;
        records_.push_back(std::move(record));
        if (records_.size() > capacity_) records_.pop_front();
    }
    changed_.notify_all();
    return id;
}

// The caller holds mutex_, and the pointer is good only while it does, since a later Publish may
// drop the record. With first id 5 and three records, id 7 gives index 2, while id 8 gives index 3
// and so null.
const TransactionRecord* TransactionFeed::FindLocked(uint64_t id) const {
    // Ids grow along the deque: the place of an id follows from the first's.
    if (records_.empty() || id < records_.front().id) return nullptr;
    const uint64_t index = id - records_.front().id;
    return index < records_.size() ? &records_[index] : nullptr;
}

void TransactionFeed::Finish(uint64_t id, int64_t elapsedUs, const std::string& delivery,
                             const std::string& expected) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const int64_t second = NowMs() / 1000;
        if (seconds_.empty() || seconds_.back().second != second)
            seconds_.push_back(SecondFigures{second, 0, 0, 0});
        SecondFigures& figures = seconds_.back();
        ++figures.count;
        figures.elapsedSumUs += elapsedUs;
        figures.elapsedMaxUs = std::max(figures.elapsedMaxUs, elapsedUs);
        // At second 1000 the entries up to 400 go and 401 to 1000 stay.
        while (!seconds_.empty() && seconds_.front().second <= second - kKeptSeconds)
            seconds_.pop_front();
        TransactionRecord* record = const_cast<TransactionRecord*>(FindLocked(id));
        // Newer records may have pushed this one out; its time is already in the per-second
        // figures, and without a version change there is nobody to wake.
        if (!record) return;
        record->finished = true;
        record->elapsedUs = elapsedUs;
        if (!delivery.empty()) record->delivery = delivery;
        if (!expected.empty()) record->expected = expected;
        record->version = ++version_;
    }
    changed_.notify_all();
}

std::vector<TransactionRecord> TransactionFeed::ChangedSince(uint64_t version,
                                                             std::size_t limit) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<const TransactionRecord*> changed;
    for (const TransactionRecord& record : records_)
        if (record.version > version) changed.push_back(&record);
    // The deque is in id order, but Finish raises versions in whatever order it is called, so the
    // changes have to be sorted.
    std::sort(changed.begin(), changed.end(),
              [](const TransactionRecord* a, const TransactionRecord* b) {
                  return a->version < b->version;
              });
    // Above the limit the oldest changes are left out: versions 4 to 9 with a limit of 2 give 8
    // and 9.
    if (changed.size() > limit) changed.erase(changed.begin(), changed.end() - limit);
    std::vector<TransactionRecord> copies;
    for (const TransactionRecord* record : changed) copies.push_back(*record);
    return copies;
}

bool TransactionFeed::Find(uint64_t id, TransactionRecord& record) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const TransactionRecord* found = FindLocked(id);
    if (!found) return false;
    record = *found;
    return true;
}

std::vector<TransactionRecord> TransactionFeed::Newest(std::size_t limit) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::size_t first = records_.size() > limit ? records_.size() - limit : 0;
    return std::vector<TransactionRecord>(records_.begin() + static_cast<std::ptrdiff_t>(first),
                                          records_.end());
}

uint64_t TransactionFeed::WaitForChange(uint64_t version, int limitMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition is tested before the first wait too, so a change made before the call returns
    // at once. After a timeout the result is not above the version passed in.
    changed_.wait_for(lock, std::chrono::milliseconds(limitMs),
                      [&] { return closed_ || version_ > version; });
    return version_;
}

uint64_t TransactionFeed::Version() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return version_;
}

void TransactionFeed::Close() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex so that a waiter between its test and its sleep cannot miss the
        // wake; it is never cleared.
        closed_ = true;
    }
    changed_.notify_all();
}

std::map<std::string, uint64_t> TransactionFeed::CountsByKind() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return byKind_;
}

std::map<std::string, uint64_t> TransactionFeed::CountsByResult() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return byResult_;
}

uint64_t TransactionFeed::Total() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return total_;
}

std::vector<SecondFigures> TransactionFeed::LastSeconds(int seconds) const {
    const int64_t now = NowMs() / 1000;
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<SecondFigures> figures;
    // At second 1000 a request for 60 seconds gives the entries from 941 to 1000; a second in
    // which nothing finished has none.
    for (const SecondFigures& entry : seconds_)
        if (entry.second > now - seconds) figures.push_back(entry);
    return figures;
}

}  // namespace poshost
