/*
 * Turns requests, bookings, reversals and card balances into JSON lines and back, and does the
 * file work around those lines. The line builders only make text; a caller passes it to Append,
 * keeps the length that Append reports, and gives that length to CutBack if the records must be
 * undone. Open has to succeed first, since both work on fd_. Read and ReadTail open the path
 * themselves and share EventOfJson, so a key renamed in a line builder must be renamed there too.
 * Read may shorten the file, while ReadTail leaves it as it is.
 */
#include "tools/poshost/books/journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

namespace poshost {
namespace {

using nlohmann::json;

// The journal's form of a booking (the same fields the books' table has).
json BookingJson(const Booking& b) {
    // The line holds the booking as it was made: consumed, captured and reversed are left out, so
    // a booking read back has them at their defaults until later lines are applied to it.
    return json{{"family", b.family},     {"type", b.type},       {"hostlogkey", b.hostlogkey},
                {"authcode", b.authcode}, {"orderid", b.orderid}, {"mid", b.mid},
                {"tid", b.tid},           {"parent", b.parent},   {"token", b.token},
                {"card", b.maskedCard},   {"vftcode", b.vftcode}, {"instalments", b.instalments},
                {"amount", b.amount}};
}

// Only an absent key gets the default here; a key that is present with another type, null
// included, makes json::value throw.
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

JournalEvent EventOfJson(const json& event) {
    JournalEvent e;
    const std::string kind = event.value("event", "");
    if (kind == "book") {
        e.kind = JournalEvent::Kind::Book;
        e.booking = BookingOfJson(event.value("booking", json::object()));
        // Without a host log key the event stays a Book with an empty key, and its time and
        // request are not read.
        if (e.booking.hostlogkey.empty()) return e;
        e.at = event.value("at", "");
        // Asking for the key first keeps "no request given" (an empty optional) apart from a
        // request numbered 0.
        if (event.contains("request")) e.requestId = event.value("request", int64_t{0});
    } else if (kind == "reverse") {
        e.kind = JournalEvent::Kind::Reverse;
        e.booking.hostlogkey = event.value("hostlogkey", "");
        e.at = event.value("at", "");
        if (event.contains("request")) e.requestId = event.value("request", int64_t{0});
    } else if (kind == "request") {
        e.kind = JournalEvent::Kind::Request;
        e.request.id = event.value("id", int64_t{0});
        e.request.at = event.value("at", "");
        e.request.peer = event.value("peer", "");
        e.request.mode = event.value("mode", "");
        e.request.message = event.value("message", "");
        e.request.summary = event.value("summary", "");
        e.request.result = event.value("result", "");
    } else if (kind == "card") {
        e.kind = JournalEvent::Kind::Card;
        e.booking.token = event.value("token", "");
        e.booking.maskedCard = event.value("card", "");
        e.startingPoints = event.value("starting_points", int64_t{0});
    }
    // An unknown event name comes back as Other instead of failing, so its line still has a place
    // and an end in the list.
    return e;
}

// A dump that cannot throw: the texts are escaped already; anything else
// that is not UTF-8 is replaced rather than ending the host.
std::string Line(const json& event) {
    // Indent -1 keeps the object on one line, and line breaks inside texts are escaped, so a
    // newline byte can only end a record. Both readers split on that.
    return event.dump(-1, ' ', false, json::error_handler_t::replace) + '\n';
}

// write may take only part of the bytes, so the loop goes on from what is done. A false return can
// leave a partial line in the file.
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

Journal::~Journal() {
    if (fd_ >= 0) ::close(fd_);
}

bool Journal::Read(const std::string& path, std::vector<JournalEvent>& events, const Warn& warn,
                   std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return true;  // nothing to import yet
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::pair<json, std::size_t>> objects;  // with the end of its line
    // good is the file length up to the last line accepted, and a torn end is cut back to it. With
    // two lines of 3 bytes each and then a fragment, good is 6 and the file keeps 6 bytes.
    std::size_t start = 0, good = 0;
    int number = 0;
    while (start < text.size()) {
        ++number;
        const std::size_t end = text.find('\n', start);
        // Newlines alone after this line do not count as further lines, so a broken record
        // followed by blank lines is still the last one.
        const bool last =
            end == std::string::npos || text.find_first_not_of("\n", end) == std::string::npos;
        const std::string line =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        json event = json::parse(line, nullptr, false);
        // The newline is part of a whole record: a last object that parses but lacks it counts as
        // torn, because the next append would run on in the same line.
        const bool whole = end != std::string::npos && !event.is_discarded() && event.is_object();
        if (!line.empty() && !whole) {
            if (!last) {
                error = "journal line " + std::to_string(number) + " is not a JSON object";
                return false;
            }
            // A record cut short by the end of a run: the books never got it.
            if (warn)
                warn("journal " + path + ": line " + std::to_string(number) +
                     " is torn (the end of an interrupted write); dropped");
            if (::truncate(path.c_str(), static_cast<off_t>(good)) != 0) {
                error = "cannot cut the torn journal line " + path + ": " + std::strerror(errno);
                return false;
            }
            break;
        }
        if (whole) objects.emplace_back(std::move(event), end + 1);
        if (end == std::string::npos) break;
        start = end + 1;
        good = start;
    }
    // Events are converted only once every line has passed, so a false return adds nothing to
    // events. They are added to what the caller already had there, whereas ReadTail clears first.
    events.reserve(events.size() + objects.size());
    for (const auto& [object, end] : objects) {
        events.push_back(EventOfJson(object));
        events.back().end = static_cast<int64_t>(end);
    }
    return true;
}

bool Journal::ReadTail(const std::string& path, std::size_t bytes,
                       std::vector<JournalEvent>& events, bool& whole, std::string& error) {
    events.clear();
    whole = true;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return true;  // nothing written yet
        error = "cannot read the journal " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        // The reason is built before the close, which may change errno.
        error = "cannot read the journal " + path + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    const off_t size = status.st_size;
    // A file of 1000 bytes read with bytes = 300 starts at 700 and is not whole; with bytes = 4096
    // it starts at 0 and is.
    const off_t from = size > static_cast<off_t>(bytes) ? size - static_cast<off_t>(bytes) : 0;
    whole = from == 0;
    std::string text(static_cast<std::size_t>(size - from), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t got =
            ::pread(fd, &text[done], text.size() - done, from + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    // Fewer bytes can arrive than fstat promised, for instance when the file is cut back
    // meanwhile; the unfilled zero bytes would otherwise be taken for a torn line.
    text.resize(done);
    // A tail that starts inside a line begins after its end.
    std::size_t start = 0;
    // The byte before the tail is not looked at, so a tail that begins exactly at a line's start
    // skips that line too. With lines ending at 10, 20 and 30, the last 20 bytes give only the
    // third.
    if (!whole) {
        const std::size_t first = text.find('\n');
        start = first == std::string::npos ? text.size() : first + 1;
    }
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::size_t stop = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(start, stop - start);
        if (line.find_first_not_of("\n") != std::string::npos) {
            const json event = json::parse(line, nullptr, false);
            JournalEvent e;
            if (end == std::string::npos || event.is_discarded() || !event.is_object())
                e.torn = true;
            else
                e = EventOfJson(event);
            // stop counts from the start of the tail; adding from makes it a file offset,
            // comparable with the ends that Read gives. A tail from 700 with stop 45 ends at 745.
            e.end = static_cast<int64_t>(from) + static_cast<int64_t>(stop);
            events.push_back(std::move(e));
        }
        start = stop;
    }
    return true;
}

bool Journal::Open(const std::string& path, std::string& error) {
    // O_APPEND makes each write go to the current end of the file, also after CutBack has
    // shortened it; a kept offset would leave a gap of zero bytes there. The 0600 applies only
    // when the file is created.
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        error = "cannot write the journal " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool Journal::Append(const std::string& lines, off_t& before, std::string& error) {
    struct stat status {};
    // Taken before the write and set on success as well, since the caller may have to undo lines
    // that were written in full.
    before = ::fstat(fd_, &status) == 0 ? status.st_size : -1;
    if (WriteAll(fd_, lines)) return true;
    error = std::string("writing the journal: ") + std::strerror(errno);
    return false;
}

// Everything after before goes, including lines appended later by another call, so an append and
// its cut must not interleave with others. If 120 bytes were appended at 500, the file returns
// from 620 to 500.
void Journal::CutBack(off_t before, std::string& error) {
    if (before >= 0 && ::ftruncate(fd_, before) != 0)
        error += std::string("; the journal could not be cut back: ") + std::strerror(errno);
}

std::string Journal::RequestLine(const RequestRecord& r) {
    return Line(json{{"event", "request"},
                     {"id", r.id},
                     {"at", r.at},
                     {"peer", r.peer},
                     {"mode", r.mode},
                     {"message", r.message},
                     {"summary", r.summary},
                     {"result", r.result}});
}

std::string Journal::BookLine(const RequestRecord& r, const Booking& b) {
    return Line(
        json{{"event", "book"}, {"at", r.at}, {"request", r.id}, {"booking", BookingJson(b)}});
}

// A reversal is a line of its own that names the booking by key; the booking's earlier line stays
// unchanged, so the order of the lines matters to a reader.
std::string Journal::ReverseLine(const RequestRecord& r, const std::string& hostlogkey) {
    return Line(
        json{{"event", "reverse"}, {"at", r.at}, {"request", r.id}, {"hostlogkey", hostlogkey}});
}

// Only the token and the masked card are taken from the booking; EventOfJson puts them back into
// the same two fields.
std::string Journal::CardLine(const Booking& b, int64_t startingPoints) {
    return Line(json{{"event", "card"},
                     {"token", b.token},
                     {"card", b.maskedCard},
                     {"starting_points", startingPoints}});
}

}  // namespace poshost
