// The console under attack, against a real poshost on loopback: the books
// answered in pages with the memory flat under parallel calls, bodies in
// chunks refused, slow and idle connections that cannot starve the API or
// hold descriptors, and a loopback console that answers only to its own
// names (DNS rebinding).

#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "e2e/card_call.h"
#include "e2e/poshost_process.h"
#include "poscomm/api/card_transaction_driver.h"
#include "support/sale_inputs.h"
#include "tools/poshost/console/console_token.h"

namespace {

using namespace poscomm_test;
using nlohmann::json;

constexpr char kCard[] = "5400000000000005";
constexpr char kToken[] = "s3cret-token";

// poshost with its console on a free loopback port.
struct Console {
    explicit Console(std::vector<std::string> arguments = {}) {
        arguments.insert(arguments.begin(), {"--console", "127.0.0.1:0", "--quiet"});
        host = std::make_unique<PoshostProcess>(arguments);
        for (int i = 0; i < 500 && Port() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    int Port() const {
        const std::string out = host->Output();
        const auto at = out.find("console on http://127.0.0.1:");
        return at == std::string::npos ? 0 : std::atoi(out.c_str() + at + 28);
    }
    httplib::Client Client(int seconds = 5) const {
        httplib::Client client("127.0.0.1", Port());
        client.set_read_timeout(seconds, 0);
        client.set_connection_timeout(seconds, 0);
        return client;
    }
    int Sale() const {
        const std::string orderid = NextOrderId();
        poscomm::CardTransactionInputs in = SaleInputs(kPlainKey, host->Port(), kMid);
        in.ccno = kCard;
        in.orderid = orderid.c_str();
        Outputs o;
        poscomm::CardTransactionOutputs out = DriverOutputs(o);
        poscomm::ExchangeTiming timing;
        timing.attemptPauseMs = 100;
        timing.answerLimitMs = 3000;
        return poscomm::RunCardTransaction(in, out, poscomm::kKindCardTransaction, timing);
    }
    std::unique_ptr<PoshostProcess> host;
};

// A raw connection to the console, for what a client library will not send.
int Connect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string ReadAll(int fd) {
    timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0) text.append(buffer, got);
    return text;
}

std::string ProcStatus(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return line.substr(std::strlen(field));
    return "";
}

long ResidentKiB(pid_t pid) {
    return std::atol(ProcStatus(pid, "VmRSS:").c_str());
}

int OpenDescriptors(pid_t pid) {
    DIR* dir = ::opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
    if (!dir) return -1;
    int count = 0;
    while (::readdir(dir)) ++count;
    ::closedir(dir);
    return count - 2;
}

// Books of 100,000 sales, written straight into the file in one transaction.
std::string SeedBooks(int bookings) {
    const std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "_paged.db";
    std::remove(path.c_str());
    { PoshostProcess schema({"--db", path, "--quiet"}); }  // makes the tables
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO bookings(seq, hostlogkey, family, type, authcode, orderid, "
                       "mid, tid, parent, token, card, vftcode, instalments, amount, booked_at) "
                       "VALUES(?, printf('26122411021%07d', ?1), 'card', 'sale', 'A00001', "
                       "printf('ORDER-%018d', ?1), '1234567890', '12345678', '', '', "
                       "'5400********0005', '', '', 1500, '2026-12-24T11:02:12.345Z')",
                       -1, &insert, nullptr);
    for (int seq = 1; seq <= bookings; ++seq) {
        sqlite3_bind_int(insert, 1, seq);
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    EXPECT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    return path;
}

// The Books tab reads page by page; eight readers at once at 100,000
// bookings leave the host's resident size where it was.
TEST(ConsoleLimits, AnswersTheBooksInPagesWithTheMemoryFlat) {
    constexpr int kBookings = 100000;
    const std::string path = SeedBooks(kBookings);
    Console console({"--db", path});
    ASSERT_NE(console.Port(), 0) << console.host->Output();

    httplib::Client client = console.Client();
    auto first = client.Get("/api/books");
    ASSERT_TRUE(first);
    ASSERT_EQ(first->status, 200) << first->body.substr(0, 200);
    const json page = json::parse(first->body);
    ASSERT_EQ(page["bookings"].size(), 200u);
    EXPECT_EQ(page["bookings"][0]["seq"], 1);
    EXPECT_EQ(page["next"], 200);
    EXPECT_EQ(page["stored"]["bookings"], kBookings);
    const json last = json::parse(client.Get("/api/books?after=99990&limit=50")->body);
    ASSERT_EQ(last["bookings"].size(), 10u);
    EXPECT_EQ(last["bookings"][9]["hostlogkey"], "261224110210100000");
    EXPECT_TRUE(last["next"].is_null());
    for (const char* bad : {"limit=0", "limit=1001", "limit=x", "after=-1"})
        EXPECT_EQ(client.Get((std::string("/api/books?") + bad).c_str())->status, 400) << bad;

    const pid_t pid = console.host->Pid();
    const long before = ResidentKiB(pid);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers' allocators keep freed blocks back (a quarantine of
    // 256 MiB): the resident size says nothing of the host's own use.
    constexpr bool kResidentSizeTells = false;
#else
    constexpr bool kResidentSizeTells = true;
#endif
    std::atomic<int> answered{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 8; ++i)
        readers.emplace_back([&, i] {
            httplib::Client reader = console.Client(30);
            for (int round = 0; round < 5; ++round) {
                const std::string path =
                    "/api/books?limit=1000&after=" + std::to_string((i * 5 + round) * 2000);
                auto res = reader.Get(path.c_str());
                if (res && res->status == 200) ++answered;
            }
        });
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(answered.load(), 40);
    const long after = ResidentKiB(pid);
    // A page of 1000 rows is some 400 KiB of JSON; the whole books as one
    // answer were hundreds of MiB per call.
    if (kResidentSizeTells) {
        EXPECT_LT(after - before, 48 * 1024)
            << "resident KiB before " << before << ", after " << after;
    }
    std::remove(path.c_str());
}

// A body in chunks has no Content-Length for the limit to check: it is
// refused before it is read, and the console serves on.
TEST(ConsoleLimits, RefusesABodyInChunks) {
    Console console;
    ASSERT_NE(console.Port(), 0) << console.host->Output();
    const int fd = Connect(console.Port());
    ASSERT_GE(fd, 0);
    const std::string head =
        "POST /api/scenario HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(console.Port()) +
        "\r\nContent-Type: application/json\r\n"
        "Transfer-Encoding: chunked\r\n\r\n";
    ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    // A valid scenario document of 1 MiB: {"rules": [   ...   ]}
    auto chunk = [fd](const std::string& data) {
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", data.size());
        const std::string whole = size + data + "\r\n";
        return ::send(fd, whole.data(), whole.size(), MSG_NOSIGNAL) > 0;
    };
    chunk("{\"rules\": [");
    for (int i = 0; i < 16 && chunk(std::string(64 * 1024, ' ')); ++i) {
    }
    chunk("]}");
    chunk("");
    const std::string answer = ReadAll(fd);
    ::close(fd);
    EXPECT_EQ(answer.rfind("HTTP/1.1 411", 0), 0u) << answer.substr(0, 200);
    auto res = console.Client().Get("/api/scenario");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

// Slow clients that send a header byte now and then, idle connections by the
// hundred, and six open event streams: an authorised call is answered within
// a second, the host serves its terminals, and the descriptors stay bounded.
TEST(ConsoleLimits, KeepsTheApiAnsweringUnderSlowClientsAndStreams) {
    Console console({"--console-token", kToken});
    ASSERT_NE(console.Port(), 0) << console.host->Output();
    const pid_t pid = console.host->Pid();
    const int descriptorsAtStart = OpenDescriptors(pid);

    std::atomic<bool> done{false};
    std::atomic<int> streams{0};
    std::vector<std::thread> readers;
    // Each reader holds its stream until a transaction comes after done: its
    // wait outlasts the stream's heartbeat (5000 ms). Before, it gave up after
    // a second without a byte, and a loaded machine could take that long to
    // greet it.
    for (int i = 0; i < 6; ++i)
        readers.emplace_back([&] {
            httplib::Client client = console.Client(30);
            bool counted = false;
            client.Get("/api/events", {{"X-Console-Token", kToken}}, [&](const char*, size_t) {
                if (!counted) ++streams;
                counted = true;
                return !done;
            });
        });
    for (int i = 0; i < 3000 && streams < 6; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(streams.load(), 6);

    // Forty connections that send their request a byte at a time, and 300
    // that send nothing at all.
    std::vector<int> slow, idle;
    for (int i = 0; i < 40; ++i) slow.push_back(Connect(console.Port()));
    for (int i = 0; i < 300; ++i) idle.push_back(Connect(console.Port()));
    std::thread dribbler([&] {
        const std::string request = "GET /api/books HTTP/1.1\r\nX-Console-Token: s3cret-token\r\n";
        for (std::size_t at = 0; !done && at < request.size(); ++at) {
            for (int fd : slow) ::send(fd, &request[at], 1, MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    for (int call = 0; call < 3; ++call) {
        httplib::Client client = console.Client(1);
        auto res = client.Get("/api/transactions?limit=1", {{"X-Console-Token", kToken}});
        ASSERT_TRUE(res) << "call " << call << ": " << httplib::to_string(res.error());
        EXPECT_EQ(res->status, 200);
    }
    EXPECT_EQ(console.Sale(), 100);
    // The threads, the queue, and not one descriptor per waiting connection.
    EXPECT_LT(OpenDescriptors(pid) - descriptorsAtStart, 120);

    done = true;
    dribbler.join();
    for (int fd : slow) ::close(fd);
    for (int fd : idle) ::close(fd);
    console.Sale();  // ends the streams
    for (std::thread& reader : readers) reader.join();
}

// Without a token, only a Host of the console's own names and port is
// answered, and a change must come from the console's own origin; with a
// token, the token decides.
TEST(ConsoleLimits, AnswersOnlyToItsOwnNamesWithoutAToken) {
    Console open;
    ASSERT_NE(open.Port(), 0) << open.host->Output();
    const std::string port = std::to_string(open.Port());
    struct NameCase {
        const char* method;
        std::string host, origin;
        int status;
    };
    const NameCase cases[] = {
        {"GET", "127.0.0.1:" + port, "", 200},
        {"GET", "localhost:" + port, "", 200},
        {"GET", "[::1]:" + port, "", 200},
        {"GET", "attacker.example", "", 403},
        {"GET", "attacker.example:" + port, "", 403},
        {"GET", "127.0.0.1:1", "", 403},
        {"GET", "127.0.0.1", "", 403},
        {"POST", "attacker.example:" + port, "", 403},
        {"POST", "127.0.0.1:" + port, "http://attacker.example:" + port, 403},
        {"POST", "127.0.0.1:" + port, "null", 403},
        {"POST", "127.0.0.1:" + port, "http://127.0.0.1:" + port, 201},
        {"POST", "localhost:" + port, "", 201},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " Host " + c.host + " Origin " + c.origin);
        httplib::Headers headers = {{"Host", c.host}};
        if (!c.origin.empty()) headers.emplace("Origin", c.origin);
        httplib::Client client = open.Client();
        auto res = c.method == std::string("GET")
                       ? client.Get("/api/books", headers)
                       : client.Post("/api/faults", headers, R"({"fault": "close", "times": 1})",
                                     "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status) << res->body;
    }

    Console guarded({"--console-token", kToken});
    ASSERT_NE(guarded.Port(), 0) << guarded.host->Output();
    auto res = guarded.Client().Get(
        "/api/books", {{"Host", "console.example:8080"}, {"X-Console-Token", kToken}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

}  // namespace

namespace {

std::string TokenFile(const char* name, const std::string& content, mode_t mode) {
    const std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "_" + name;
    std::ofstream(path) << content;
    ::chmod(path.c_str(), mode);
    return path;
}

int Status(const Console& console, const httplib::Headers& headers) {
    auto res = console.Client().Get("/api/books", headers);
    return res ? res->status : 0;
}

// The token off the process list: from a file only its owner reads, or from
// the environment; the console then asks for it as with --console-token.
TEST(ConsoleLimits, TakesItsTokenFromAFileOrTheEnvironment) {
    const std::string good = TokenFile("token", std::string(kToken) + "\n", 0600);
    {
        Console console({"--console-token-file", good});
        ASSERT_NE(console.Port(), 0) << console.host->Output();
        EXPECT_EQ(Status(console, {}), 401);
        EXPECT_EQ(Status(console, {{"X-Console-Token", kToken}}), 200);
    }
    ::setenv(poshost::kConsoleTokenVariable, kToken, 1);
    {
        Console console;
        ASSERT_NE(console.Port(), 0) << console.host->Output();
        EXPECT_EQ(Status(console, {}), 401);
        EXPECT_EQ(Status(console, {{"X-Console-Token", kToken}}), 200);
    }
    ::unsetenv(poshost::kConsoleTokenVariable);

    struct FileCase {
        const char* name;
        std::string content;
        mode_t mode;
        const char* reason;
    };
    const FileCase cases[] = {
        {"token_open", std::string(kToken) + "\n", 0644, "may be read by others (mode 0644)"},
        {"token_group", kToken, 0640, "may be read by others (mode 0640)"},
        {"token_empty", "\n", 0600, "holds no token"},
        {"token_long", std::string(600, 'x'), 0600, "holds no token"},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = TokenFile(c.name, c.content, c.mode);
        std::string token, error;
        EXPECT_FALSE(poshost::ReadConsoleTokenFile(path, token, error));
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_TRUE(token.empty());
        PoshostProcess refused({"--console", "127.0.0.1:0", "--console-token-file", path});
        EXPECT_FALSE(refused.Running());
        std::remove(path.c_str());
    }
    std::string token, error;
    EXPECT_FALSE(poshost::ReadConsoleTokenFile("/nonexistent/token", token, error));
    EXPECT_NE(error.find("/nonexistent/token: No such file"), std::string::npos) << error;
    std::remove(good.c_str());
}

}  // namespace
