#ifndef POSHOST_JOURNAL_H
#define POSHOST_JOURNAL_H

// The books' JSON-lines journal: an export of the stored records, one JSON
// object a line ("request", "book", "reverse", "card"), appended inside the
// transaction that stores them and cut back when that transaction fails.
// Books that hold no record yet import it once (BookStore).

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/poshost/books/host_state.h"
#include "tools/poshost/books/request_record.h"

namespace poshost {

// One line of the journal as it was read.
struct JournalEvent {
    enum class Kind { Request, Book, Reverse, Card, Other };
    Kind kind = Kind::Other;
    RequestRecord request;             // Request
    Booking booking;                   // Book; Reverse: its hostlogkey; Card: token and card
    std::string at;                    // Book, Reverse
    std::optional<int64_t> requestId;  // Book, Reverse: the request that made it, when given
    int64_t startingPoints = 0;        // Card
    int64_t end = 0;                   // where its line ends in the file
    bool torn = false;                 // ReadTail: not a whole JSON object
};

class Journal {
  public:
    using Warn = std::function<void(const std::string&)>;

    Journal() = default;
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // Every line of the journal at path, in order; none when there is no
    // file. A torn last line (the end of an interrupted write) is cut off
    // the file with a warning; any other line that is not a JSON object is
    // an error.
    static bool Read(const std::string& path, std::vector<JournalEvent>& events, const Warn& warn,
                     std::string& error);

    // The whole lines within the last `bytes` of the journal at path (all of
    // it when it is shorter: whole is then true), each with where its line
    // ends; a last line cut short or any line that is not a JSON object comes
    // as torn. Reads no more than `bytes`, however long the journal.
    static bool ReadTail(const std::string& path, std::size_t bytes,
                         std::vector<JournalEvent>& events, bool& whole, std::string& error);

    // Opens the journal for appending. False with a reason.
    bool Open(const std::string& path, std::string& error);
    bool IsOpen() const { return fd_ >= 0; }
    // Appends the lines whole; before is the length the file had (-1 when
    // unknown), for CutBack.
    bool Append(const std::string& lines, off_t& before, std::string& error);
    // Cuts the file back to before (nothing when before is -1); on failure
    // the reason is added to error.
    void CutBack(off_t before, std::string& error);

    // The lines of the records.
    static std::string RequestLine(const RequestRecord& request);
    static std::string BookLine(const RequestRecord& request, const Booking& booking);
    static std::string ReverseLine(const RequestRecord& request, const std::string& hostlogkey);
    static std::string CardLine(const Booking& booking, int64_t startingPoints);

  private:
    int fd_ = -1;  // appended to
};

}  // namespace poshost

#endif
