// The program's contract with the scripts and tests that start it: the
// first line of standard output names the port, a stop signal ends it
// cleanly, and it refuses to start without its keys or with a bad file.
// And what no request may do to it: end it, forge a log line, or get an
// approval for a booking that it could not store.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "poscomm/cipher/cipher.h"
#include "support/golden_frame.h"

namespace {

struct Started {
    pid_t pid = -1;
    FILE* out = nullptr;
};

// Ends a started host that a failed assertion left running.
struct Reaped {
    Started& host;
    ~Reaped() {
        if (host.pid <= 0 || ::waitpid(host.pid, nullptr, WNOHANG) != 0) return;
        ::kill(host.pid, SIGKILL);
        ::waitpid(host.pid, nullptr, 0);
    }
};

// Runs poshost with the arguments; unset names environment variables the
// child goes without; fileLimit (bytes, 0: none) is the child's file size
// limit. Standard error is discarded.
Started Start(std::vector<std::string> arguments, const std::vector<const char*>& unset = {},
              rlim_t fileLimit = 0) {
    int pipe[2];
    if (::pipe(pipe) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipe[1], 1);
        std::freopen("/dev/null", "w", stderr);
        ::close(pipe[0]);
        if (fileLimit > 0) {
            const rlimit limit{fileLimit, fileLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        for (const char* name : unset) ::unsetenv(name);
        arguments.insert(arguments.begin(), POSHOST_EXE);
        std::vector<char*> argv;
        for (std::string& a : arguments) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        ::execv(POSHOST_EXE, argv.data());
        ::_exit(127);
    }
    ::close(pipe[1]);
    return {pid, ::fdopen(pipe[0], "r")};
}

std::string FirstLine(const Started& s) {
    char line[256] = {};
    if (!s.out || !std::fgets(line, sizeof line, s.out)) return std::string();
    return line;
}

int ExitStatus(Started& s) {
    int status = 0;
    ::waitpid(s.pid, &status, 0);
    if (s.out) std::fclose(s.out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int PortOf(const std::string& firstLine) {
    const auto colon = firstLine.rfind(':');
    return colon == std::string::npos ? 0 : std::atoi(firstLine.c_str() + colon + 1);
}

// A file name of this test program's own: test programs of other builds may
// run at the same time on the same machine.
std::string TempPath(const std::string& name) {
    return ::testing::TempDir() + std::to_string(::getpid()) + "_" + name;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void RemoveFiles(const std::string& db, const std::string& journal, const std::string& log) {
    for (const std::string& path :
         {db, db + "-wal", db + "-shm", db + ".lock", journal, journal + ".lock", log})
        std::remove(path.c_str());
}

// A sale laid out by hand from the request layout, so that its fields can
// hold any bytes (the library refuses such texts before they leave the
// terminal; a hostile client does not).
std::string SaleFrame(const std::string& mid, const std::string& tid, const std::string& orderid) {
    return golden::Framed(mid + tid + "042" + "W83MNNNNN" + "4938410000000018           " +
                          "=2912" + "0000000000000000" + "000000001500" + "123" + "00" + "      " +
                          "00" + "000000" + "0000000000000000" + orderid + "TL" + " 2.3.4");
}

// Sends the frame enciphered under "1111" and returns the deciphered answer
// frame; empty when the host did not answer.
std::string Exchange(int port, const std::string& frame) {
    unsigned char block[2048] = {};
    std::memcpy(block, frame.data(), frame.size());
    EXPECT_FALSE(poscomm::EncryptMessage("1111", block, block).Failed());
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string received;
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::send(s, block, 1056, MSG_NOSIGNAL) == 1056) {
        char buffer[2048];
        pollfd p{s, POLLIN, 0};
        while (received.size() < 1056 && ::poll(&p, 1, 5000) > 0) {
            const ssize_t got = ::recv(s, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            received.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(s);
    if (received.size() != 1056) return std::string();
    std::memcpy(block, received.data(), 1056);
    EXPECT_FALSE(poscomm::DecryptMessage("1111", block, block).Failed());
    return std::string(reinterpret_cast<char*>(block), 1056);
}

// The answer code of a card answer (STX, eight leading characters, reqno).
std::string AnswerCode(const std::string& answer) {
    return answer.size() > 14 ? answer.substr(12, 2) : "none";
}

// Lines of a JSON-lines file that are not whole JSON objects.
int BadJsonLines(const std::string& path) {
    std::istringstream lines(Slurp(path));
    std::string line;
    int bad = 0;
    while (std::getline(lines, line)) {
        const auto event = nlohmann::json::parse(line, nullptr, false);
        if (event.is_discarded() || !event.is_object()) ++bad;
    }
    return bad;
}

int CountOf(const std::string& text, const std::string& what) {
    int count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

int64_t BookedInDatabase(const std::string& db) {
    sqlite3* handle = nullptr;
    int64_t count = -1;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(handle, "SELECT COUNT(*) FROM bookings", -1, &statement, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        count = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(handle);
    return count;
}

TEST(PoshostProgram, NamesItsPortFirstAndStopsOnSignal) {
    Started host = Start({"--listen", "127.0.0.1:0", "--quiet"});
    const std::string line = FirstLine(host);
    EXPECT_TRUE(std::regex_match(line, std::regex("listening on 127\\.0\\.0\\.1:[1-9][0-9]*\n")))
        << line;
    ::kill(host.pid, SIGTERM);
    EXPECT_EQ(ExitStatus(host), 0);
}

TEST(PoshostProgram, RefusesToStartWithoutWhatItNeeds) {
    const std::string scenario = ::testing::TempDir() + "poshost_bad_scenario.json",
                      typo = ::testing::TempDir() + "poshost_typo_scenario.json";
    {
        std::ofstream out(scenario);
        out << "{\"rules\": [{\"fault\": \"lightning\"}]}";
        // A typo would make a catch-all rule of what was meant for one card.
        std::ofstream typos(typo);
        typos << "{\"rules\": [\n  {\"match\": {\"card\": \"4938410000000018\"},\n"
                 "   \"answer\": \"decline\", \"mesage\": \"typo\"}\n]}\n";
    }
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<const char*> unset;
    };
    const Case cases[] = {
        {"no cipher phrases",
         {"--listen", "127.0.0.1:0"},
         {"POSCOMM_CIPHER_PHRASE_24", "POSCOMM_CIPHER_PHRASE_12", "POSCOMM_KEYFILE"}},
        {"a bad scenario", {"--scenario", scenario}, {}},
        {"a scenario with an unknown key", {"--scenario", typo}, {}},
        {"a missing journal folder", {"--journal", "/nonexistent/folder/journal.jsonl"}, {}},
        {"a missing database folder", {"--db", "/nonexistent/folder/books.db"}, {}},
        {"an envelope key without merchant", {"--envelope-key", "11,22,33"}, {}},
        {"an unknown fault", {"--fault", "lightning"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Started host = Start(c.arguments, c.unset);
        EXPECT_EQ(FirstLine(host), "");
        EXPECT_EQ(ExitStatus(host), 2);
    }
    std::remove(scenario.c_str());
    std::remove(typo.c_str());
}

// Runs poshost to its end with the environment variables in unset removed;
// its exit status and standard output and error together.
struct Ended {
    int status = -1;
    std::string text;
};
Ended RunToEnd(const std::vector<std::string>& arguments,
               const std::vector<const char*>& unset = {}) {
    const std::string output = TempPath("poshost_output.txt");
    std::string command = "env";
    for (const char* name : unset) command += std::string(" -u ") + name;
    command += " " POSHOST_EXE;
    for (const std::string& a : arguments) command += " '" + a + "'";
    command += " >" + output + " 2>&1 </dev/null";
    Ended ended;
    const int status = std::system(command.c_str());
    ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ended.text = Slurp(output);
    std::remove(output.c_str());
    return ended;
}

// What a newcomer meets first: each refusal says what was wrong and how to
// mend it, and the help names what the options take.
TEST(PoshostProgram, SaysWhatIsWrongAndWhatItTakes) {
    // A console port that another host holds is refused, as the terminals'
    // port is: the HTTP library would otherwise share it.
    Started first = Start({"--listen", "127.0.0.1:0", "--console", "0", "--quiet"});
    Reaped reaped{first};
    FirstLine(first);
    const std::string consoleLine = FirstLine(first);
    ASSERT_EQ(consoleLine.compare(0, 28, "console on http://127.0.0.1:"), 0) << consoleLine;
    const std::string consolePort =
        std::to_string(PortOf(consoleLine.substr(0, consoleLine.size() - 2)));

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<const char*> unset;
        int status;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"no keys: where it looked, and the example key file",
         {"--listen", "127.0.0.1:0"},
         {"POSCOMM_CIPHER_PHRASE_24", "POSCOMM_CIPHER_PHRASE_12", "POSCOMM_KEYFILE"},
         2,
         {"the cipher phrases are not configured", "POSCOMM_CIPHER_PHRASE_24",
          "the key file beside the program", "poscomm.keys (not found)", "poscomm.keys.example",
          "POSCOMM_KEYFILE=PATH"}},
        {"a key file named that does not exist",
         {"--keyfile", "/nonexistent/poscomm.keys"},
         {"POSCOMM_CIPHER_PHRASE_24", "POSCOMM_CIPHER_PHRASE_12"},
         2,
         {"the key file named by POSCOMM_KEYFILE, /nonexistent/poscomm.keys (not found)"}},
        {"an unknown fault, with the kinds",
         {"--fault", "slow"},
         {},
         2,
         {"unknown fault slow; the kinds: none, silence, close, split, bad-lrc, delay, "
          "truncate\n"}},
        {"a busy console port",
         {"--listen", "127.0.0.1:0", "--console", consolePort},
         {},
         2,
         {"cannot listen on 127.0.0.1:" + consolePort +
          " for the console: Address already in use"}},
        {"the help names the messages of --fault-on",
         {"--help"},
         {},
         0,
         {"auth, sale, capture, return, reversal, point-usage", "vft-reversal, vft-66"}},
        {"the test cards come with the test amounts",
         {"--test-cards"},
         {},
         0,
         {"4938410000000513  50000   declined 51 INSUFFICIENT FUNDS\n",
          "test amounts, in minor units", "\n5100    declined 51 INSUFFICIENT FUNDS\n",
          "the test cards' CVV2 is 123"}},
    };
    for (const Case& c : cases) {
        const Ended ended = RunToEnd(c.arguments, c.unset);
        EXPECT_EQ(ended.status, c.status) << c.name << ": " << ended.text;
        for (const std::string& words : c.said)
            EXPECT_NE(ended.text.find(words), std::string::npos) << c.name << ": " << ended.text;
        EXPECT_EQ(ended.text.find("listening on"), std::string::npos) << c.name;
    }
    ::kill(first.pid, SIGTERM);
    EXPECT_EQ(ExitStatus(first), 0);
}

TEST(PoshostProgram, ListsTheTestCards) {
    Started list = Start({"--test-cards"});
    std::string all;
    char line[256];
    while (list.out && std::fgets(line, sizeof line, list.out)) all += line;
    EXPECT_EQ(ExitStatus(list), 0);
    EXPECT_NE(all.find("4938410000000513  50000   declined 51 INSUFFICIENT FUNDS"),
              std::string::npos);
}

// Request fields that go into the books and the log may hold any byte: not
// UTF-8, control bytes, line breaks. The host answers them as any other
// request, keeps running, writes each request as one log line and keeps a
// journal that reads back.
TEST(PoshostProgram, NoRequestEndsTheHostOrForgesALogLine) {
    const std::string db = TempPath("poshost_hostile.db"),
                      journal = TempPath("poshost_hostile.jsonl"),
                      log = TempPath("poshost_hostile.log");
    RemoveFiles(db, journal, log);
    struct Case {
        const char* name;
        std::string mid, tid, orderid;
    };
    const Case cases[] = {
        {"order id not UTF-8", "0123456789", "12345678", "ORDER\xff\xfe" + std::string(17, '0')},
        {"order id with a lone lead byte", "0123456789", "12345678", "\xc3" + std::string(23, 'A')},
        {"merchant id with a forged line", "01\nFORGED0", "12345678", std::string(24, 'B')},
        {"terminal id with a carriage return and an escape", "0123456789", "1\r\x1b[2J45",
         std::string(24, 'C')},
        {"order id with a line break and a quote", "0123456789", "12345678",
         "\"}\n{\"event\":\"book" + std::string(7, 'D')},
    };
    Started host = Start({"--db", db, "--journal", journal, "--log", log});
    Reaped reaped{host};
    const int port = PortOf(FirstLine(host));
    ASSERT_GT(port, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.mid.size(), 10u);
        ASSERT_EQ(c.tid.size(), 8u);
        ASSERT_EQ(c.orderid.size(), 24u);
        EXPECT_EQ(AnswerCode(Exchange(port, SaleFrame(c.mid, c.tid, c.orderid))), "00");
    }
    // Still serving, and the books hold every sale.
    EXPECT_EQ(AnswerCode(Exchange(port, SaleFrame("0123456789", "12345678", std::string(24, 'E')))),
              "00");
    ::kill(host.pid, SIGTERM);
    EXPECT_EQ(ExitStatus(host), 0);
    const std::string text = Slurp(log);
    EXPECT_EQ(CountOf(text, "\nFORGED"), 0) << text;
    EXPECT_EQ(CountOf(text, "\r"), 0);
    EXPECT_EQ(CountOf(text, "\x1b"), 0);
    EXPECT_NE(text.find("mid=01\\x0AFORGED"), std::string::npos) << text;
    // One line per request: every line starts with its time stamp.
    std::istringstream lines(text);
    std::string line;
    int sales = 0;
    while (std::getline(lines, line)) {
        EXPECT_TRUE(std::regex_search(line, std::regex("^20[0-9]{2}-[0-9]{2}-[0-9]{2}T"))) << line;
        sales += line.find(" sale mode=") != std::string::npos;
    }
    EXPECT_EQ(sales, 6);
    EXPECT_EQ(BadJsonLines(journal), 0);
    EXPECT_EQ(CountOf(Slurp(journal), "\"event\":\"book\""), 6);
    EXPECT_EQ(BookedInDatabase(db), 6);
    // The journal imports into empty books.
    Started again = Start({"--journal", journal, "--quiet"});
    EXPECT_GT(PortOf(FirstLine(again)), 0);
    ::kill(again.pid, SIGTERM);
    EXPECT_EQ(ExitStatus(again), 0);
    RemoveFiles(db, journal, log);
}

// Under a file size limit the books fill up: the host refuses a sale that it
// cannot store with the system error 96 (and logs why) instead of approving
// it, and the next start finds every approved sale in the books, the journal
// whole. When the first refusal comes depends on the pace of the sales: the
// host copies the WAL into the database once a second, after which the WAL
// starts again and holds more sales. So the sales go on until ten have been
// refused; the journal, which only grows, is full long before the last one.
TEST(PoshostProgram, RefusesABookingThatItCannotStore) {
    const std::string db = TempPath("poshost_full.db"), journal = TempPath("poshost_full.jsonl"),
                      log = TempPath("poshost_full.log");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        rlim_t fileLimit;
    };
    const Case cases[] = {
        {"books in a file", {"--db", db, "--journal", journal, "--log", log}, 256 * 1024},
        {"books in memory, the journal alone", {"--journal", journal, "--log", log}, 64 * 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveFiles(db, journal, log);
        Started host = Start(c.arguments, {}, c.fileLimit);
        Reaped reaped{host};
        const int port = PortOf(FirstLine(host));
        ASSERT_GT(port, 0);
        // An approved sale writes more than 500 bytes to the journal, which
        // holds fewer than 600 of them under either limit.
        constexpr int kMostSales = 2000;
        int approved = 0, refused = 0;
        for (int i = 0; refused < 10 && i < kMostSales; ++i) {
            char orderid[32];
            std::snprintf(orderid, sizeof orderid, "ORDER%019d", i);
            const std::string code =
                AnswerCode(Exchange(port, SaleFrame("0123456789", "12345678", orderid)));
            if (code == "00") {
                ++approved;
            } else if (code == "96") {
                ++refused;
            } else {
                ADD_FAILURE() << "sale " << i << " answered " << code;
                break;
            }
        }
        ::kill(host.pid, SIGTERM);
        EXPECT_EQ(ExitStatus(host), 0);
        EXPECT_GT(approved, 0);
        EXPECT_EQ(refused, 10) << "the books did not fill up within " << kMostSales << " sales";
        EXPECT_NE(Slurp(log).find("could not store"), std::string::npos);
        EXPECT_EQ(BadJsonLines(journal), 0);
        EXPECT_EQ(CountOf(Slurp(journal), "\"event\":\"book\""), approved);
        if (c.arguments[0] == "--db") {
            EXPECT_EQ(BookedInDatabase(db), approved);
        }
        // The next start, without the limit, reads them all back.
        Started again = Start(c.arguments);
        EXPECT_GT(PortOf(FirstLine(again)), 0);
        ::kill(again.pid, SIGTERM);
        EXPECT_EQ(ExitStatus(again), 0);
    }
    RemoveFiles(db, journal, log);
}

TEST(PoshostProgram, PrintsItsVersion) {
    Started version = Start({"--version"});
    EXPECT_EQ(FirstLine(version), "poshost 2.3.4\n");
    EXPECT_EQ(ExitStatus(version), 0);
}

}  // namespace

namespace {

// What an operator reads in the log: the books read back, the start and the
// stop; as text or as JSON lines.
TEST(PoshostProgram, LogsStartStopAndBooks) {
    const std::string db = TempPath("poshost_lines.db"), log = TempPath("poshost_lines.log"),
                      scenario = TempPath("poshost_rules.json");
    {
        std::ofstream out(scenario);
        out << "{\"rules\": [{\"match\": {\"message\": \"sale\"}, \"fault\": \"close\"}]}\n";
    }
    const std::vector<std::string> wanted = {
        "books read back from " + db + ": requests=0 bookings=0 reversals=0",
        "started: poshost 2.3.4 listening=127.0.0.1:", "stopping: signal received", "stopped"};
    for (const char* format : {"text", "json"}) {
        SCOPED_TRACE(format);
        RemoveFiles(db, "", log);
        Started host =
            Start({"--db", db, "--scenario", scenario, "--log", log, "--log-format", format});
        EXPECT_GT(PortOf(FirstLine(host)), 0);
        ::kill(host.pid, SIGTERM);
        EXPECT_EQ(ExitStatus(host), 0);
        std::istringstream lines(Slurp(log));
        std::vector<std::string> messages;
        for (std::string line; std::getline(lines, line);) {
            if (std::string(format) == "text") {
                messages.push_back(line.substr(line.find(' ') + 1));  // behind the time stamp
            } else {
                const auto entry = nlohmann::json::parse(line, nullptr, false);
                ASSERT_TRUE(entry.is_object() && entry.contains("time")) << line;
                messages.push_back(entry.value("message", ""));
                if (messages.back().rfind("books", 0) == 0) {
                    EXPECT_EQ(entry["fields"]["bookings"], "0") << line;
                }
            }
        }
        ASSERT_EQ(messages.size(), wanted.size()) << Slurp(log);
        for (std::size_t i = 0; i < wanted.size(); ++i)
            EXPECT_EQ(messages[i].compare(0, wanted[i].size(), wanted[i]), 0)
                << messages[i] << "\nwanted: " << wanted[i];
    }
    RemoveFiles(db, "", log);
    std::remove(scenario.c_str());
}

}  // namespace

namespace {

// Runs poshost to its end with standard error kept: its exit status and
// what it wrote there.
int RunToEnd(const std::vector<std::string>& arguments, std::string& said) {
    std::string command = std::string(POSHOST_EXE) + " --listen 127.0.0.1:0 --quiet";
    for (const std::string& a : arguments) command += " '" + a + "'";
    command += " 2>&1 </dev/null";
    FILE* out = ::popen(command.c_str(), "r");
    if (!out) return -1;
    char buffer[512];
    said.clear();
    while (std::fgets(buffer, sizeof buffer, out)) said += buffer;
    const int status = ::pclose(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The records of the books, and of the journal, as "kind key" lines in
// their order: the two agree when the journal is an export of the books.
std::vector<std::string> RecordsInBooks(const std::string& db) {
    std::vector<std::string> records;
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return records;
    for (const char* sql : {"SELECT 'request ' || id FROM requests ORDER BY id",
                            "SELECT 'book ' || hostlogkey FROM bookings ORDER BY seq",
                            "SELECT 'reverse ' || hostlogkey FROM reversals ORDER BY seq"}) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW)
            records.push_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
    }
    sqlite3_close(handle);
    return records;
}

std::vector<std::string> RecordsInJournal(const std::string& journal) {
    std::vector<std::string> requests, books, reversals;
    std::istringstream lines(Slurp(journal));
    for (std::string line; std::getline(lines, line);) {
        const auto event = nlohmann::json::parse(line, nullptr, false);
        const std::string kind = event.value("event", "");
        if (kind == "request")
            requests.push_back("request " + std::to_string(event.value("id", int64_t{0})));
        else if (kind == "book")
            books.push_back("book " + event["booking"].value("hostlogkey", ""));
        else if (kind == "reverse")
            reversals.push_back("reverse " + event.value("hostlogkey", ""));
    }
    std::sort(requests.begin(), requests.end(), [](const std::string& a, const std::string& b) {
        return std::atoll(a.c_str() + 8) < std::atoll(b.c_str() + 8);
    });
    requests.insert(requests.end(), books.begin(), books.end());
    requests.insert(requests.end(), reversals.begin(), reversals.end());
    return requests;
}

std::string SaleOnce(const std::vector<std::string>& arguments, const std::string& orderid) {
    Started host = Start(arguments);
    Reaped reaped{host};
    const int port = PortOf(FirstLine(host));
    const std::string code =
        AnswerCode(Exchange(port, SaleFrame("0123456789", "12345678", orderid)));
    ::kill(host.pid, SIGTERM);
    ExitStatus(host);
    return code;
}

// A crash after the journal's lines went out and before the books' commit:
// at the next start the journal is cut back to the books, the phantom sale's
// request id and host log key are not given again, and a host started from
// the journal alone holds exactly the approved sales.
TEST(PoshostBooks, JournalAndBooksAgreeAfterACrashBetweenTheirWrites) {
    const std::string db = TempPath("crash.db"), journal = TempPath("crash.jsonl");
    RemoveFiles(db, journal, "");
    const std::vector<std::string> files = {"--db", db, "--journal", journal, "--quiet"};
    EXPECT_EQ(SaleOnce(files, "CRASH-ORDER-000000000001"), "00");

    ::setenv("POSHOST_TEST_CRASH_BEFORE_COMMIT", "1", 1);
    {
        Started host = Start(files);
        Reaped reaped{host};
        const int port = PortOf(FirstLine(host));
        ::unsetenv("POSHOST_TEST_CRASH_BEFORE_COMMIT");
        EXPECT_EQ(Exchange(port, SaleFrame("0123456789", "12345678", "CRASH-ORDER-000000000002")),
                  "");
        EXPECT_EQ(ExitStatus(host), -1);  // killed
    }
    ::unsetenv("POSHOST_TEST_CRASH_BEFORE_COMMIT");
    // What the journal holds beyond the books: the phantom sale's request
    // and booking.
    const std::vector<std::string> committed = RecordsInBooks(db);
    std::vector<std::string> phantom;
    for (const std::string& record : RecordsInJournal(journal))
        if (std::find(committed.begin(), committed.end(), record) == committed.end())
            phantom.push_back(record);
    ASSERT_EQ(phantom.size(), 2u) << "the crash left no phantom sale";

    EXPECT_EQ(SaleOnce(files, "CRASH-ORDER-000000000003"), "00");
    const std::vector<std::string> books = RecordsInBooks(db);
    EXPECT_EQ(RecordsInJournal(journal), books);
    // Two sales approved, each with a request id and a key of its own that
    // the phantom sale did not have.
    EXPECT_EQ(std::count_if(books.begin(), books.end(),
                            [](const std::string& r) { return r.rfind("book ", 0) == 0; }),
              2);
    for (const std::string& record : phantom)
        EXPECT_EQ(std::find(books.begin(), books.end(), record), books.end())
            << record << " given again after the crash";

    std::string said;
    const std::string copy = TempPath("crash_copy.jsonl");
    std::ofstream(copy, std::ios::binary) << Slurp(journal);
    Started fromJournal = Start({"--journal", copy, "--log", TempPath("crash.log")});
    EXPECT_GT(PortOf(FirstLine(fromJournal)), 0);
    ::kill(fromJournal.pid, SIGTERM);
    ExitStatus(fromJournal);
    EXPECT_NE(Slurp(TempPath("crash.log")).find("requests=2 bookings=2 reversals=0"),
              std::string::npos)
        << Slurp(TempPath("crash.log"));
    RemoveFiles(db, journal, TempPath("crash.log"));
    std::remove(copy.c_str());
    std::remove((db + ".lock").c_str());
    std::remove((journal + ".lock").c_str());
    std::remove((copy + ".lock").c_str());
}

// One poshost per books file: a second one on the same file is refused and
// names the first; books that cannot be opened or are damaged stop the host
// with their path and the reason, before it answers anything.
TEST(PoshostBooks, RefusesBooksInUseDamagedOrUnopenable) {
    const std::string db = TempPath("shared.db");
    RemoveFiles(db, "", "");
    Started first = Start({"--db", db, "--quiet"});
    Reaped reaped{first};
    ASSERT_GT(PortOf(FirstLine(first)), 0);
    std::string said;
    EXPECT_EQ(RunToEnd({"--db", db}, said), 2);
    EXPECT_EQ(said, "poshost: the books " + db + " are in use by poshost PID " +
                        std::to_string(first.pid) + "\n");
    // Its journal too.
    const std::string journal = TempPath("shared.jsonl");
    Started writer = Start({"--journal", journal, "--quiet"});
    Reaped reapedWriter{writer};
    ASSERT_GT(PortOf(FirstLine(writer)), 0);
    EXPECT_EQ(RunToEnd({"--journal", journal}, said), 2);
    EXPECT_NE(said.find("the books " + journal + " are in use by poshost PID " +
                        std::to_string(writer.pid)),
              std::string::npos)
        << said;
    ::kill(writer.pid, SIGTERM);
    ExitStatus(writer);
    // Bookings, then 8 KiB of noise inside the index of the host log keys.
    ::kill(first.pid, SIGTERM);
    EXPECT_EQ(ExitStatus(first), 0);
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
    sqlite3_exec(handle,
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                 "INSERT INTO bookings(seq, hostlogkey, family, type, authcode, orderid, mid, tid, "
                 "parent, token, card, vftcode, instalments, amount, booked_at) SELECT i, "
                 "printf('26122411021%07d', i), 'card', 'sale', 'A00001', printf('O%023d', i), "
                 "'0123456789', '12345678', '', '', '4938********0018', '', '', 1500, 'x' FROM n",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* root = nullptr;
    sqlite3_prepare_v2(handle,
                       "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM "
                       "sqlite_master WHERE name = 'sqlite_autoindex_bookings_1'",
                       -1, &root, nullptr);
    ASSERT_EQ(sqlite3_step(root), SQLITE_ROW);
    const long offset = (sqlite3_column_int64(root, 0) - 1) * sqlite3_column_int64(root, 1);
    sqlite3_finalize(root);
    sqlite3_close(handle);  // the last connection: the WAL goes into the file
    {
        std::fstream file(db, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(offset);
        std::string noise(8192, '\0');
        for (std::size_t i = 0; i < noise.size(); ++i)
            noise[i] = static_cast<char>((i * 2654435761u) >> 13);
        file.write(noise.data(), static_cast<std::streamsize>(noise.size()));
    }
    EXPECT_EQ(RunToEnd({"--db", db}, said), 2);
    EXPECT_EQ(said.rfind("poshost: the books " + db + " are damaged: ", 0), 0u) << said;

    struct Unopenable {
        std::string path, reason;
    };
    const Unopenable cases[] = {
        {"/nonexistent/folder/books.db", "No such file or directory"},
        {"/dev/null/books.db", "Not a directory"},
    };
    for (const Unopenable& c : cases) {
        EXPECT_EQ(RunToEnd({"--db", c.path}, said), 2);
        EXPECT_EQ(said, "poshost: cannot open the books " + c.path + ": " + c.reason + "\n");
    }
    RemoveFiles(db, journal, "");
    std::remove((db + ".lock").c_str());
    std::remove((journal + ".lock").c_str());
}

}  // namespace
