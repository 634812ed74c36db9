// The host's memory: what each transaction may refer to, the point balances,
// the key formats, and the books and the journal that rebuild the state.

#include "tools/poshost/books/host_state.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "tools/poshost/books/book_store.h"
#include "tools/poshost/server/host_log.h"

namespace {

using poshost::Booking;
using poshost::BookStore;
using poshost::HostState;
using poshost::RequestRecord;
using poshost::StateResult;

// Fills only the fields that the state tests need. Calls that pass no order id share the default
// one, so a test that looks a booking up by order id passes its own.
Booking Request(int64_t amount, const char* orderid = "ORDER00000000000000000001") {
    Booking b;
    b.mid = "0123456789";
    b.tid = "12345678";
    b.amount = amount;
    b.orderid = orderid;
    return b;
}

// Answer code of a refusal, "00" for an approval.
std::string Code(const StateResult& r) {
    return r.approved ? "00" : r.refusal.code;
}

TEST(PoshostHostState, GeneratesKeysAndCodesInTheirFormats) {
    HostState state(10);
    const StateResult card = state.Sale(Request(100));
    // regex_match must match the whole string, so these patterns check the length as well: 18
    // digits here, and below ten digits, a P and seven digits, which is 18 characters again.
    EXPECT_TRUE(std::regex_match(card.booking.hostlogkey, std::regex("[0-9]{18}")));
    EXPECT_TRUE(std::regex_match(card.booking.authcode, std::regex("[0-9A-Z]{6}")));
    const StateResult point = state.PointUsage("card", 1, Request(1));
    EXPECT_TRUE(std::regex_match(point.booking.hostlogkey, std::regex("[0-9]{10}P[0-9]{7}")));
}

TEST(PoshostHostState, CapturesAnAuthorisationOnceAndUpToItsAmount) {
    HostState state(0);
    const Booking auth = state.Authorise(Request(1500)).booking;
    struct Step {
        const char* name;
        std::string hostlogkey, authcode;
        int64_t amount;
        const char* code;
    };
    const Step steps[] = {
        {"unknown key", "999999999999999999", auth.authcode, 1500, "12"},
        {"wrong code", auth.hostlogkey, "ZZZZZZ", 1500, "12"},
        {"above the amount", auth.hostlogkey, auth.authcode, 1501, "13"},
        {"the capture", auth.hostlogkey, auth.authcode, 1500, "00"},
        {"a second capture", auth.hostlogkey, auth.authcode, 1500, "94"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(Code(state.Capture(s.hostlogkey, s.authcode, s.amount, Request(s.amount))),
                  s.code);
    }
}

TEST(PoshostHostState, ReturnsUpToWhatRemainsAndReversalsUndoThem) {
    HostState state(0);
    const Booking sale = state.Sale(Request(1000)).booking;
    // Returning 600 of 1000 leaves 400, so the 500 asked for next is refused with 13.
    const StateResult first = state.Return(sale.hostlogkey, sale.authcode, 600, Request(600));
    EXPECT_EQ(Code(first), "00");
    EXPECT_EQ(Code(state.Return(sale.hostlogkey, sale.authcode, 500, Request(500))), "13");
    // A sale cannot be reversed while a return of it stands. The return itself is reversed under
    // 67, and the same key under 75 gets 58.
    EXPECT_EQ(Code(state.ReverseCard("75", sale.hostlogkey, false)), "58");  // returns refer to it
    EXPECT_EQ(Code(state.ReverseCard("75", first.booking.hostlogkey, false)), "58");  // wrong code
    EXPECT_EQ(Code(state.ReverseCard("67", first.booking.hostlogkey, false)), "00");
    EXPECT_EQ(Code(state.ReverseCard("67", first.booking.hostlogkey, false)), "95");
    // The whole 1000 can be returned again only because the reversal gave the 600 back and the
    // refused attempts took nothing from the remainder.
    EXPECT_EQ(Code(state.Return(sale.hostlogkey, sale.authcode, 1000, Request(1000))), "00");
}

TEST(PoshostHostState, AReversalCancelsItsTransaction) {
    HostState state(0);
    const Booking auth = state.Authorise(Request(700, "ORDER-A00000000000000001")).booking;
    // With true as the last argument the reversal finds its transaction by order id; with false,
    // as elsewhere, by hostlogkey.
    EXPECT_EQ(Code(state.ReverseCard("75", "ORDER-A00000000000000001", true)), "00");
    // 95 means that the transaction is known but already reversed, for a follow-up as well as for
    // a second reversal. A key that was never booked gets 12 instead.
    EXPECT_EQ(Code(state.Capture(auth.hostlogkey, auth.authcode, 700, Request(700))), "95");
    EXPECT_EQ(Code(state.ReverseCard("75", "ORDER-A00000000000000001", true)), "95");
    EXPECT_EQ(Code(state.ReverseCard("75", "ORDER-UNKNOWN00000000001", true)), "12");

    // Reversing a capture makes its authorisation capturable again.
    const Booking auth2 = state.Authorise(Request(300)).booking;
    // An amount of 0 captures all that was authorised: the request carries 0, yet the booking
    // comes back with 300.
    const Booking capture = state.Capture(auth2.hostlogkey, auth2.authcode, 0, Request(0)).booking;
    EXPECT_EQ(capture.amount, 300);
    EXPECT_EQ(Code(state.ReverseCard("77", capture.hostlogkey, false)), "00");
    EXPECT_EQ(Code(state.Capture(auth2.hostlogkey, auth2.authcode, 300, Request(300))), "00");
}

TEST(PoshostHostState, KeepsAPointBalancePerCard) {
    HostState state(1000);
    // A seeded card keeps its own balance, here 0, while a card not seen before starts with the
    // 1000 given to the constructor.
    state.SeedBalance("poor", 0);
    EXPECT_EQ(state.PointInquiry("rich").balance, 1000);
    EXPECT_EQ(Code(state.PointUsage("poor", 1, Request(1))), "51");
    const StateResult usage = state.PointUsage("rich", 400, Request(400));
    EXPECT_EQ(usage.balance, 600);
    // The refused usage must not change the balance: 1000 - 400 leaves 600, so 601 is one too
    // many, and the return below still counts up from 600.
    EXPECT_EQ(Code(state.PointUsage("rich", 601, Request(601))), "51");
    const StateResult back = state.PointReturn(usage.booking.hostlogkey, 150, Request(150));
    EXPECT_EQ(back.balance, 750);
    // What may be returned is limited by the usage and not by the card's balance: 400 - 150 leaves
    // 250, so 251 is refused.
    EXPECT_EQ(Code(state.PointReturn(usage.booking.hostlogkey, 251, Request(251))), "13");
    // Reversing the return takes its 150 points back, 750 to 600. Reversing the usage then
    // restores its 400, which brings the card back to 1000.
    EXPECT_EQ(Code(state.ReversePoints(back.booking.hostlogkey, false)), "00");
    EXPECT_EQ(state.PointBalance("rich"), 600);
    EXPECT_EQ(Code(state.ReversePoints(usage.booking.hostlogkey, false)), "00");
    EXPECT_EQ(state.PointBalance("rich"), 1000);
    EXPECT_EQ(Code(state.PointReturn("999999999999999999", 1, Request(1))), "12");
}

TEST(PoshostHostState, VftFollowUpsReferToAStandingSale) {
    HostState state(0);
    const Booking sale = state.VftSale(Request(1200)).booking;
    const StateResult part = state.VftFollowUp(sale.hostlogkey, sale.authcode, 200, Request(200));
    EXPECT_EQ(Code(part), "00");
    // The first follow-up used 200 of 1200, so 1000 remains and 1001 is refused.
    EXPECT_EQ(Code(state.VftFollowUp(sale.hostlogkey, sale.authcode, 1001, Request(1001))), "13");
    // The sale is held by its standing follow-up, hence 58. Once that is reversed with its own key
    // and code, the sale can be reversed too.
    EXPECT_EQ(Code(state.ReverseVft(sale.hostlogkey, sale.authcode, false)), "58");
    EXPECT_EQ(Code(state.ReverseVft(part.booking.hostlogkey, part.booking.authcode, false)), "00");
    // A wrong code gets 12 and must leave the sale standing, since the next line still reverses
    // it.
    EXPECT_EQ(Code(state.ReverseVft(sale.hostlogkey, "ZZZZZZ", false)), "12");
    EXPECT_EQ(Code(state.ReverseVft(sale.hostlogkey, sale.authcode, false)), "00");
    EXPECT_EQ(Code(state.VftFollowUp(sale.hostlogkey, sale.authcode, 0, Request(0))), "95");
}

// Stores what an operation changed, as the simulator does before it answers.
StateResult Kept(BookStore& books, StateResult result) {
    // A result without an event has nothing to store and passes through unchanged. Returning the
    // result lets a test wrap the call and go on using its booking.
    if (result.event) {
        RequestRecord record;
        record.id = books.NextRequestId();
        record.at = "2026-12-24T11:00:00.000Z";
        record.message = "test";
        EXPECT_TRUE(books.Store(record, &*result.event, true));
    }
    return result;
}

// A file name of this test program's own: test programs of other builds may
// run at the same time on the same machine.
std::string TempPath(const std::string& name) {
    return ::testing::TempDir() + std::to_string(::getpid()) + "_" + name;
}

// Reads in binary mode so that the comparison sees the exact bytes, line breaks included. A file
// that cannot be opened reads as empty text.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The books on a file, and the journal alone (books in memory, imported from
// the journal at each start), both rebuild the state of the last run.
TEST(PoshostHostState, TheBooksRebuildTheState) {
    const std::string db = TempPath("poshost_state_books.db");
    const std::string journal = TempPath("poshost_state_journal.jsonl");
    struct Case {
        const char* name;
        std::string db, journal;
    };
    const Case cases[] = {{"database", db, ""}, {"journal", "", journal}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& path : {db, db + "-wal", db + "-shm", journal})
            std::remove(path.c_str());
        auto open = [&c](HostState& state, BookStore& books) {
            std::string error;
            ASSERT_TRUE(books.Open(c.db, error)) << error;
            if (!c.journal.empty()) {
                ASSERT_TRUE(books.AttachJournal(c.journal, error)) << error;
            }
            ASSERT_TRUE(state.Load(books, error)) << error;
        };
        Booking auth, capture;
        {
            HostState state(1000);
            BookStore books;
            open(state, books);
            auth = Kept(books, state.Authorise(Request(500))).booking;
            capture =
                Kept(books, state.Capture(auth.hostlogkey, auth.authcode, 0, Request(0))).booking;
            Kept(books, state.ReverseCard("77", capture.hostlogkey, false));
            Kept(books, state.PointUsage("card", 300, Request(300)));
            // Changed in memory only: not in the books, gone after the restart.
            state.PointUsage("card", 100, Request(100));
        }
        HostState again(5);
        BookStore books;
        open(again, books);
        // The card's starting balance is in the books too.
        EXPECT_EQ(again.PointBalance("card"), 700);
        EXPECT_EQ(Code(again.ReverseCard("77", capture.hostlogkey, false)), "95");
        EXPECT_EQ(
            Code(Kept(books, again.Capture(auth.hostlogkey, auth.authcode, 500, Request(500)))),
            "00");
        // New keys do not repeat the stored ones.
        EXPECT_NE(again.Sale(Request(1)).booking.hostlogkey.substr(11), auth.hostlogkey.substr(11));
        poshost::BookTotals totals;
        std::string error;
        ASSERT_TRUE(books.Totals(totals, error)) << error;
        EXPECT_EQ(totals.bookings, 4);
        EXPECT_EQ(totals.reversals, 1);
    }
    for (const std::string& path : {db, db + "-wal", db + "-shm", journal})
        std::remove(path.c_str());
}

// Bookings made, then pushed out of a state that keeps only `recent` of them
// in memory, then referred to by host log key and by order id: captures,
// returns, follow-ups and reversals. The transcript of answer codes and point
// balances, for the same steps on states that keep everything.
std::string OldBookingsTranscript(HostState& state, BookStore& books, size_t recent) {
    std::string transcript;
    auto note = [&](const StateResult& r) {
        transcript += Code(r) + "/" + std::to_string(state.PointBalance("card")) + " ";
    };
    auto fill = [&] {
        for (int i = 0; i < 6; ++i) Kept(books, state.Sale(Request(1, "FILLER00000000000000000")));
        EXPECT_LE(state.Books().bookings.size(), recent) << "the old bookings left memory";
    };
    const Booking sale = Kept(books, state.Sale(Request(900, "ORDER-S00000000000000001"))).booking;
    const Booking auth =
        Kept(books, state.Authorise(Request(500, "ORDER-A00000000000000001"))).booking;
    Kept(books, state.Capture(auth.hostlogkey, auth.authcode, 0, Request(0)));
    const Booking usage =
        Kept(books, state.PointUsage("card", 400, Request(400, "ORDER-P00000000000000001")))
            .booking;
    Kept(books, state.PointReturn(usage.hostlogkey, 100, Request(100)));
    const Booking vft =
        Kept(books, state.VftSale(Request(1200, "ORDER-V00000000000000001"))).booking;
    Kept(books, state.VftFollowUp(vft.hostlogkey, vft.authcode, 200, Request(200)));
    fill();
    note(Kept(books, state.ReverseCard("75", sale.hostlogkey, false)));
    note(Kept(books, state.ReverseCard("75", sale.hostlogkey, false)));
    note(Kept(books, state.Return(sale.hostlogkey, sale.authcode, 100, Request(100))));
    fill();
    note(Kept(books, state.Capture(auth.hostlogkey, auth.authcode, 0, Request(0))));
    note(Kept(books, state.ReverseCard("77", "ORDER-A00000000000000001", true)));
    fill();
    note(Kept(books, state.Capture(auth.hostlogkey, auth.authcode, 0, Request(0))));
    note(Kept(books, state.PointReturn(usage.hostlogkey, 301, Request(301))));
    fill();
    note(Kept(books, state.PointReturn(usage.hostlogkey, 300, Request(300))));
    fill();
    note(Kept(books, state.ReversePoints("ORDER-P00000000000000001", true)));
    note(Kept(books, state.VftFollowUp(vft.hostlogkey, vft.authcode, 1001, Request(1001))));
    fill();
    note(Kept(books, state.ReverseVft("ORDER-V00000000000000001", "", true)));
    fill();
    note(Kept(books, state.ReverseVft(vft.hostlogkey, vft.authcode, false)));
    note(Kept(books, state.ReverseVft(vft.hostlogkey, vft.authcode, false)));
    return transcript;
}

TEST(PoshostHostState, BookingsThatLeftMemoryAreFoundInTheBooksWithTheSameOutcomes) {
    std::string everything, recent;
    {
        HostState state(1000);
        BookStore books;
        std::string error;
        ASSERT_TRUE(books.Open("", error) && state.Load(books, error)) << error;
        everything = OldBookingsTranscript(state, books, 1000);
    }
    const std::string db = TempPath("poshost_old_bookings.db");
    for (const std::string& path : {db, db + "-wal", db + "-shm"}) std::remove(path.c_str());
    {
        HostState state(1000, 3);
        BookStore books;
        std::string error;
        ASSERT_TRUE(books.Open(db, error) && state.Load(books, error)) << error;
        recent = OldBookingsTranscript(state, books, 3);
    }
    EXPECT_EQ(recent, everything);
    // The reversal of the old sale by its host log key, then again (reversed
    // already), no return of it; the capture's reversal by order id lets the
    // old authorisation be captured again; the point return by order id is
    // reversed, then the VFT follow-up by order id and the sale by key.
    EXPECT_EQ(everything,
              "00/700 95/700 95/700 94/700 00/700 00/700 13/700 00/1000 00/700 13/700 00/700 "
              "00/700 95/700 ");

    // A restart replays the books to the same state and keeps none of the
    // bookings it read in memory (they would hold the replaying thread's
    // heap): each is read from the books when referred to.
    HostState again(1000, 3);
    BookStore books;
    std::string error;
    ASSERT_TRUE(books.Open(db, error) && again.Load(books, error)) << error;
    EXPECT_TRUE(again.Books().bookings.empty());
    EXPECT_EQ(again.PointBalance("card"), 700);
    EXPECT_EQ(Code(again.ReverseCard("75", "ORDER-S00000000000000001", true)), "95");
    EXPECT_EQ(Code(again.ReverseCard("77", "ORDER-A00000000000000001", true)), "00");
    for (const std::string& path : {db, db + "-wal", db + "-shm"}) std::remove(path.c_str());
}

// A journal whose last line was cut short by the end of a run starts with a
// warning (the torn line is cut off); a bad line before the last refuses.
TEST(PoshostHostState, AJournalWithATornLastLineStartsWithAWarning) {
    const std::string journal = TempPath("poshost_torn_journal.jsonl");
    const std::string good =
        R"({"event":"book","booking":{"family":"card","type":"sale","hostlogkey":"261224110000000001","authcode":"ABC123","orderid":"O1","amount":700}})"
        "\n";
    // Cut in the middle of a key and without a line break, as a write that stopped halfway leaves
    // it.
    const std::string torn = R"({"event":"book","booking":{"family":"card","ty)";
    struct Case {
        const char* name;
        std::string text;
        bool starts;
        std::string kept;  // the journal after the start
    };
    // A last line without its line break counts as torn even when its JSON is complete, so the
    // second case also keeps one line. The refused start must leave the journal byte for byte as
    // it was.
    const Case cases[] = {
        {"torn last line", good + torn, true, good},
        {"a whole last line without its line break", good + good.substr(0, good.size() - 1), true,
         good},
        {"a bad line before the last", good + torn + "\n" + good, false, good + torn + "\n" + good},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The block closes the stream, so the text is in the file before the books open it.
            std::ofstream out(journal, std::ios::binary | std::ios::trunc);
            out << c.text;
        }
        const std::string log = TempPath("poshost_torn_journal.log");
        // A warning left by the case before must not satisfy the search below.
        std::remove(log.c_str());
        poshost::HostLog hostLog;
        ASSERT_TRUE(hostLog.OpenFile(log));
        HostState state(0);
        BookStore books(&hostLog);
        std::string error;
        ASSERT_TRUE(books.Open("", error)) << error;
        // A bad journal may be refused at either step; the state loads only if the journal could
        // be attached.
        const bool started = books.AttachJournal(journal, error) && state.Load(books, error);
        EXPECT_EQ(started, c.starts) << error;
        EXPECT_EQ(Slurp(journal), c.kept);
        if (!c.starts) continue;
        EXPECT_NE(Slurp(log).find("line 2 is torn"), std::string::npos) << Slurp(log);
        // Returning the full 700 shows that the booking on the good line was read back with its
        // key, code and amount.
        EXPECT_EQ(Code(state.Return("261224110000000001", "ABC123", 700, Request(700))), "00");
    }
    std::remove(journal.c_str());
}

}  // namespace
