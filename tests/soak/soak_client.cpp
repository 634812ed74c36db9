// The soak run's client: the library's exports on many threads against
// poshost for a bounded time, a mix of card, point, KOI and VFT transactions
// with the host's fault cards in turn (silence, close, split, wrong LRC,
// delay), a raw client that sends garbage, and idle connections that never
// send. Every approved booking whose answer reached the client is written to
// the approved file ("B hostlogkey" for a booking, "R hostlogkey" for a
// reversal of it), so that scripts/soak.sh can look for each one in the books.
// The answer limit is short (POSCOMM_ANSWER_TIMEOUT_MS, set by the script),
// so that a silent host costs little. Counts per transaction and result go
// to standard output as one JSON object.
//
// Usage: poscomm_soak_client PORT SECONDS THREADS APPROVED_FILE

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "poscomm/api/poscomm.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kHost[] = "127.0.0.1";
constexpr char kKey[] = "127.0.0.1";  // plain mode under the peer's address
constexpr char kMid[] = "1234567890";
constexpr char kTid[] = "12345678";

// The host's fault cards, in turn.
struct FaultCard {
    const char* name;
    const char* card;
};
// Step picks from this table with a literal % 5, so that divisor has to change together with the
// number of entries. The name becomes part of the count key, for example "fault-silence".
constexpr FaultCard kFaultCards[] = {{"silence", "4938410000009019"},
                                     {"close", "4938410000009027"},
                                     {"split", "4938410000009035"},
                                     {"bad-lrc", "4938410000009043"},
                                     {"delay", "4938410000009050"}};

// One object serves all the threads. port, end and approved are set by main before the first
// thread starts and only read afterwards, so they need no lock; the mutex covers the counts and
// the writes to the approved file, and calls is atomic.
struct Shared {
    std::string port;
    Clock::time_point end;
    std::mutex mutex;
    FILE* approved = nullptr;
    std::map<std::string, std::map<std::string, long>> counts;  // action -> result -> count
    std::atomic<long> calls{0};

    // A pair not seen before starts at zero, because operator[] creates the missing entry.
    void Count(const std::string& action, const std::string& result) {
        std::lock_guard<std::mutex> lock(mutex);
        ++counts[action][result];
    }
    // The lock keeps lines from different threads whole and apart. Lines may stay in the stdio
    // buffer until main closes the file, so the file is complete only after the run.
    void Approved(char kind, const char* hostlogkey) {
        std::lock_guard<std::mutex> lock(mutex);
        std::fprintf(approved, "%c %s\n", kind, hostlogkey);
    }
    // Asked only between steps: a transaction, or a follow-up reversal already under way, still
    // finishes after the end time, so the run lasts somewhat longer than SECONDS.
    bool Running() const { return Clock::now() < end; }
};

// A Luhn-valid 16-digit card of its own for each thread and epoch, so that
// point balances do not run out.
std::string CardOf(int thread, long epoch) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "5555%03d%08ld", thread % 1000, epoch % 100000000);
    int sum = 0;
    for (int i = 14; i >= 0; --i) {
        int d = digits[i] - '0';
        // Doubling starts with the digit next to the check digit, at index 14, and takes every
        // second one leftwards. A doubled value above 9 loses 9, which equals adding its two
        // digits.
        if ((14 - i) % 2 == 0) d = d * 2 > 9 ? d * 2 - 9 : d * 2;
        sum += d;
    }
    // The outer % 10 turns 10 into 0 when the sum is already a multiple of ten. The digit replaces
    // the terminator that snprintf left at index 15, so a new one is needed behind it.
    digits[15] = static_cast<char>('0' + (10 - sum % 10) % 10);
    digits[16] = '\0';
    return digits;
}

// Buffers for one call's answer, all empty at the start. The calls receive bare pointers without
// sizes, so an array must not become shorter than what the library writes. authcode, hostlogkey
// and instnumber also carry values into some calls. InstNumber and instnumber differ only in case
// but are separate arguments of the VFT call.
struct Out {
    char ApprovedCode[2] = "", ResponseText[2046] = "", ResponseCode[5] = "";
    char authcode[7] = "", hostlogkey[25] = "", InstNumber[3] = "", InstAmount[13] = "";
    char Point[10] = "", PointTL[13] = "", TPPoint[10] = "", TPPointTL[13] = "";
    char VFTAmount[13] = "", VFTRate[7] = "", VFTDayCount[5] = "", instnumber[3] = "";
    char CampMessageCount[4] = "", CampRecord[10][121] = {};
    // Both conditions count: result 100 with another ApprovedCode is an answer, but not a booking
    // to look for in the books.
    bool Approved(int result) const { return result == 100 && std::strcmp(ApprovedCode, "1") == 0; }
};

// Gives the key for the counts: "100/1" for an approval, "100/" and the other code for any other
// answer with result 100, and the bare number for the remaining results, where ApprovedCode is
// left out.
std::string ResultText(int result, const Out& o) {
    return std::to_string(result) + (result == 100 ? std::string("/") + o.ApprovedCode : "");
}

class Terminal {
  public:
    // The seed depends on the thread number alone, so a thread draws the same random sequence in
    // every run. Which step uses a draw still depends on the approvals before it.
    Terminal(Shared& shared, int thread) : s_(shared), thread_(thread), random_(thread * 7919u) {}

    void Run() {
        for (long i = 0; s_.Running(); ++i) Step(i);
    }

  private:
    // Four letters, three digits of thread and seventeen of counter make 24 characters; thread 2
    // starts with SOAK00200000000000000001. Ids stay distinct within a run for up to 1000 threads,
    // but a new run starts again with the same ones.
    std::string OrderId() {
        char text[32];
        std::snprintf(text, sizeof text, "SOAK%03d%017ld", thread_ % 1000, ++orders_);
        return text;
    }
    // Runs from 001 to 999, then 000 and round again. It holds no thread number, so different
    // threads send equal values.
    std::string Reqno() {
        char text[8];
        std::snprintf(text, sizeof text, "%03d", static_cast<int>(++reqno_ % 1000));
        return text;
    }
    bool Chance(int percent) {
        return std::uniform_int_distribution<int>(0, 99)(random_) < percent;
    }

    int Card(const char* trancode, const std::string& card, const char* amount, Out& o) {
        const std::string orderid = OrderId(), reqno = Reqno();
        return Qel_CCTransaction(kKey, kHost, s_.port.c_str(), kMid, kTid, card.c_str(), "3012",
                                 amount, "TL", o.authcode, trancode, "123", "00", orderid.c_str(),
                                 o.ApprovedCode, o.ResponseText, o.ResponseCode, o.hostlogkey,
                                 reqno.c_str(), "00", "000000", o.InstNumber, o.InstAmount, "", "",
                                 "", "", o.Point, o.PointTL, o.TPPoint, o.TPPointTL);
    }
    int Reverse(const char* trancode, const char* hostlogkey, Out& o) {
        const std::string reqno = Reqno();
        std::snprintf(o.hostlogkey, sizeof o.hostlogkey, "%s", hostlogkey);
        return Qel_CCReversal(kKey, kHost, s_.port.c_str(), kMid, kTid, reqno.c_str(), o.hostlogkey,
                              trancode, o.ApprovedCode, o.ResponseText, o.ResponseCode);
    }
    // Records an approved booking or reversal, and counts the result.
    bool Done(const char* action, int result, const Out& o, char kind, const char* key) {
        ++s_.calls;
        s_.Count(action, ResultText(result, o));
        if (!o.Approved(result)) return false;
        if (kind) s_.Approved(kind, key);
        return true;
    }

    void Step(long i) {
        const std::string card = CardOf(thread_, i / 500);
        Out o;
        switch ((i + thread_) % 12) {
            case 0: {  // a sale, then a part returned or the sale reversed
                if (!Done("sale", Card("5", card, "2500", o), o, 'B', o.hostlogkey)) break;
                Out after;
                std::strcpy(after.authcode, o.authcode);
                std::strcpy(after.hostlogkey, o.hostlogkey);
                if (Chance(50)) {
                    const std::string reqno = Reqno();
                    const int r = Qel_CCReturn(
                        kKey, kHost, s_.port.c_str(), kMid, kTid, reqno.c_str(), after.authcode,
                        after.hostlogkey, "1000", after.ApprovedCode, after.ResponseText,
                        after.ResponseCode, after.InstNumber, after.InstAmount, after.Point,
                        after.PointTL, after.TPPoint, after.TPPointTL);
                    Done("return", r, after, 'B', after.hostlogkey);
                } else {
                    Done("sale-reversal", Reverse("5", o.hostlogkey, after), after, 'R',
                         o.hostlogkey);
                }
                break;
            }
            case 1: {  // an authorisation and its capture, the capture reversed now and then
                if (!Done("auth", Card("0", card, "1500", o), o, 'B', o.hostlogkey)) break;
                Out capture;
                std::strcpy(capture.authcode, o.authcode);
                std::strcpy(capture.hostlogkey, o.hostlogkey);
                if (!Done("capture", Card("1", "", "0", capture), capture, 'B', capture.hostlogkey))
                    break;
                if (Chance(30)) {
                    Out r;
                    Done("capture-reversal", Reverse("1", capture.hostlogkey, r), r, 'R',
                         capture.hostlogkey);
                }
                break;
            }
            case 2:
            case 3: {  // point usage, reversed now and then; a point inquiry
                const bool usage = (i + thread_) % 12 == 2;
                const std::string orderid = OrderId(), reqno = Reqno();
                const int r = Qel_PointTransaction(
                    kKey, kHost, s_.port.c_str(), kMid, kTid, usage ? "PNTU" : "PNTI", card.c_str(),
                    "3012", usage ? "25" : "0", "TL", orderid.c_str(), o.ApprovedCode,
                    o.ResponseText, o.ResponseCode, o.hostlogkey, reqno.c_str(), o.Point, o.PointTL,
                    o.TPPoint, o.TPPointTL);
                if (!Done(usage ? "point-usage" : "point-inquiry", r, o, usage ? 'B' : 0,
                          o.hostlogkey) ||
                    !usage || !Chance(40))
                    break;
                Out rev;
                const std::string again = Reqno();
                Done("point-reversal",
                     Qel_PointReversal(kKey, kHost, s_.port.c_str(), kMid, kTid, "PNTV",
                                       again.c_str(), nullptr, rev.ApprovedCode, rev.ResponseText,
                                       rev.ResponseCode, o.hostlogkey, rev.Point, rev.PointTL),
                     rev, 'R', o.hostlogkey);
                break;
            }
            case 4:
            case 5: {  // a VFT sale (reversed now and then) or a plan inquiry
                const bool sale = (i + thread_) % 12 == 4;
                const std::string orderid = OrderId();
                std::strcpy(o.instnumber, "3");
                const int r = Qel_VFTTransaction(
                    kHost, kKey, s_.port.c_str(), kMid, kTid, sale ? "0" : "3", card.c_str(),
                    "3012", "123", "", "VF06", "120000", "TL", o.instnumber, orderid.c_str(),
                    o.hostlogkey, o.authcode, o.ApprovedCode, o.InstNumber, o.InstAmount, o.Point,
                    o.PointTL, o.TPPoint, o.TPPointTL, o.VFTAmount, o.VFTRate, o.VFTDayCount,
                    o.ResponseCode, o.ResponseText);
                if (!Done(sale ? "vft-sale" : "vft-inquiry", r, o, sale ? 'B' : 0, o.hostlogkey) ||
                    !sale || !Chance(40))
                    break;
                Out rev;
                std::strcpy(rev.hostlogkey, o.hostlogkey);
                std::strcpy(rev.authcode, o.authcode);
                std::strcpy(rev.instnumber, "3");
                const int reversed = Qel_VFTTransaction(
                    kHost, kKey, s_.port.c_str(), kMid, kTid, "1", "", "", "", "", "", "", "TL",
                    rev.instnumber, orderid.c_str(), rev.hostlogkey, rev.authcode, rev.ApprovedCode,
                    rev.InstNumber, rev.InstAmount, rev.Point, rev.PointTL, rev.TPPoint,
                    rev.TPPointTL, rev.VFTAmount, rev.VFTRate, rev.VFTDayCount, rev.ResponseCode,
                    rev.ResponseText);
                Done("vft-reversal", reversed, rev, 'R', o.hostlogkey);
                break;
            }
            case 6: {
                const int result = Qel_KOIInquiryTransaction(
                    kHost, kKey, s_.port.c_str(), kMid, kTid, "4938410000003004", o.ApprovedCode,
                    o.CampMessageCount, o.CampRecord[0], o.CampRecord[1], o.CampRecord[2],
                    o.CampRecord[3], o.CampRecord[4], o.CampRecord[5], o.CampRecord[6],
                    o.CampRecord[7], o.CampRecord[8], o.CampRecord[9], o.ResponseCode,
                    o.ResponseText);
                Done("koi", result, o, 0, "");
                break;
            }
            case 7:
                Done("declined-sale", Card("5", "4938410000000059", "2500", o), o, 'B',
                     o.hostlogkey);
                break;
            default: {  // the faults in turn
                const FaultCard& fault = kFaultCards[(i / 12 + thread_) % 5];
                Done((std::string("fault-") + fault.name).c_str(), Card("5", fault.card, "2500", o),
                     o, 'B', o.hostlogkey);
                break;
            }
        }
    }

    Shared& s_;
    int thread_;
    std::mt19937 random_;
    long orders_ = 0, reqno_ = 0;
};

// Returns a connected socket that the caller must close, or -1. If socket() itself fails, connect
// fails on the -1 as well, so one check covers both.
int Connect(const std::string& port) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(std::atoi(port.c_str())));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

// Requests no terminal would send: random bytes of any length, a whole
// cipher frame of noise, an envelope header with an absurd length, a
// request cut short; each on its own connection, closed after a moment.
void Garbage(Shared& s, int seed) {
    std::mt19937 random(static_cast<unsigned>(seed));
    for (long i = 0; s.Running(); ++i) {
        std::string bytes;
        switch (i % 4) {
            case 0:
                bytes.resize(std::uniform_int_distribution<int>(1, 2100)(random));
                break;
            case 1:
                bytes.resize(1056);
                break;
            case 2:
                bytes = std::string("\x02SS9999ENCTRVX") + std::string(40, 'x');
                break;
            case 3:
                bytes.resize(500);
                break;
        }
        // In case 2 the first 14 bytes, the \x02 and the text up to ENCTRVX, are kept, and noise
        // replaces only the 40 filler characters behind them. The other cases are noise from the
        // first byte.
        for (std::size_t k = i % 4 == 2 ? 14 : 0; k < bytes.size(); ++k)
            bytes[k] = static_cast<char>(random());
        const int c = Connect(s.port);
        // MSG_NOSIGNAL is needed because the host may already have closed the connection; a
        // SIGPIPE would end the whole client, not just this thread.
        if (c >= 0) {
            ::send(c, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            char answer[2048];
            // Waits at most 200 ms for an answer, so a host that stays quiet cannot hold up the
            // loop. What comes back is not looked at.
            timeval wait{0, 200000};
            ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            [[maybe_unused]] const ssize_t got = ::recv(c, answer, sizeof answer, 0);
            ::close(c);
        }
        // "sent" says that the connection was made; the result of send is not checked.
        s.Count("garbage", c >= 0 ? "sent" : "no connection");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Connections that never send: eight at a time, held two seconds.
void Idle(Shared& s) {
    while (s.Running()) {
        std::vector<int> held;
        for (int i = 0; i < 8; ++i)
            if (const int c = Connect(s.port); c >= 0) held.push_back(c);
        // Refused connections show up as a smaller number, for example "5 held" instead of "8
        // held".
        s.Count("idle", std::to_string(held.size()) + " held");
        std::this_thread::sleep_for(std::chrono::seconds(2));
        for (int c : held) ::close(c);
    }
}

}  // namespace

// Exits with 2 for wrong usage or an approved file that cannot be opened, otherwise with 0
// whatever the transactions returned; judging the counts is left to the reader of the output.
int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s PORT SECONDS THREADS APPROVED_FILE\n", argv[0]);
        return 2;
    }
    Shared shared;
    shared.port = argv[1];
    shared.end = Clock::now() + std::chrono::seconds(std::atoi(argv[2]));
    const int threads = std::atoi(argv[3]);
    shared.approved = std::fopen(argv[4], "w");
    if (!shared.approved) return 2;
    std::vector<std::thread> all;
    // t is captured by value because the loop goes on changing it while the threads start.
    for (int t = 0; t < threads; ++t) all.emplace_back([&shared, t] { Terminal(shared, t).Run(); });
    all.emplace_back([&shared] { Garbage(shared, 1); });
    all.emplace_back([&shared] { Idle(shared); });
    // Joining comes before closing the file and reading the counts: after it no thread can write
    // to either, so the output below needs no lock.
    for (std::thread& t : all) t.join();
    std::fclose(shared.approved);
    // calls grows only in Done, so the garbage and idle entries are not part of it. A tiny run
    // could print {"calls": 2, "results": {"idle": {"8 held": 1}, "sale": {"100/1": 2}}}.
    std::printf("{\"calls\": %ld, \"results\": {", shared.calls.load());
    bool firstAction = true;
    for (const auto& action : shared.counts) {
        std::printf("%s\"%s\": {", firstAction ? "" : ", ", action.first.c_str());
        bool first = true;
        for (const auto& result : action.second) {
            std::printf("%s\"%s\": %ld", first ? "" : ", ", result.first.c_str(), result.second);
            first = false;
        }
        std::printf("}");
        firstAction = false;
    }
    std::printf("}}\n");
    return 0;
}
