// Load over loopback, for transactions per second and latency percentiles.
//
//   loopback_load serve [--port P]            minimal server: reads 1056 bytes,
//                                             answers 1056 fixed bytes, closes
//   loopback_load replay [--port P] [--workers N]
//                                             replay host: the host simulator's
//                                             enciphered answer to one sale,
//                                             prepared once, sent at once to every
//                                             1056-byte request by a pool of
//                                             workers; no cipher work per request
//   loopback_load baseline --port P --clients N --seconds S
//                                             minimal client: connect, send 1056,
//                                             read 1056, close
//   loopback_load sale --port P --clients N --seconds S
//                                             sales through Qel_CCTransaction
//   loopback_load host --port P --clients N --seconds S
//                                             the host alone: sale requests laid
//                                             out and enciphered beforehand (a
//                                             pool of order ids), sent in turn;
//                                             each answer read whole (the first
//                                             one checked)
//
// Prints one JSON object: mode, clients, transactions, errors, tps, p50_us,
// p99_us, and the processor time per transaction of this program
// (client_cpu_us) and, given --server-pid, of the server (server_cpu_us), and
// the run's length (seconds). --samples FILE appends every latency (µs, one
// per line) to FILE, so that several runs can be taken together.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "poscomm/api/poscomm.h"
#include "poscomm/card/card_transaction.h"
#include "poscomm/cipher/cipher.h"
#include "poscomm/net/socket_layer.h"
#include "poscomm/util/util.h"
#include "tools/poshost/server/host_simulator.h"

namespace {

constexpr int kFrame = 1056;
using Clock = std::chrono::steady_clock;

bool ReadExactly(int fd, unsigned char* buf, int n) {
    int got = 0;
    while (got < n) {
        ssize_t r = ::recv(fd, buf + got, static_cast<size_t>(n - got), 0);
        if (r <= 0) return false;
        got += static_cast<int>(r);
    }
    return true;
}

// A listener on 127.0.0.1:port (0: any free port); prints "listening on
// 127.0.0.1:P" once it listens. -1 when it cannot listen.
int Listen(int port) {
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener, 1024) != 0) {
        std::perror("listen");
        return -1;
    }
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    std::printf("listening on 127.0.0.1:%d\n", ntohs(addr.sin_port));
    std::fflush(stdout);
    return listener;
}

int Serve(int port) {
    const int listener = Listen(port);
    if (listener < 0) return 1;
    static const std::vector<unsigned char> answer(kFrame, 0x5A);
    for (;;) {
        int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0) continue;
        std::thread([fd] {
            unsigned char request[kFrame];
            if (ReadExactly(fd, request, kFrame)) ::send(fd, answer.data(), kFrame, MSG_NOSIGNAL);
            ::close(fd);
        }).detach();
    }
}

bool BaselineOnce(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    unsigned char frame[kFrame] = {};
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
              ::send(fd, frame, kFrame, MSG_NOSIGNAL) == kFrame && ReadExactly(fd, frame, kFrame);
    ::close(fd);
    return ok;
}

struct SaleSettings {
    std::string port, ownip, mid, tid, ccno, expdate, cvc;
};

bool SaleOnce(const SaleSettings& s, int seq) {
    char authcode[7] = "", hostlogkey[19] = "", approved[2] = "", text[101] = "", code[5] = "";
    char instNumber[3] = "", instAmount[13] = "", point[10] = "", pointTL[13] = "",
         tpPoint[10] = "", tpPointTL[13] = "";
    char reqno[8], orderid[32];
    std::snprintf(reqno, sizeof reqno, "%03d", seq % 1000);
    std::snprintf(orderid, sizeof orderid, "LOAD-%019d", seq);
    int rc = Qel_CCTransaction(s.ownip.c_str(), "127.0.0.1", s.port.c_str(), s.mid.c_str(),
                               s.tid.c_str(), s.ccno.c_str(), s.expdate.c_str(), "000000001000",
                               "TL", authcode, "5", s.cvc.c_str(), "0", orderid, approved, text,
                               code, hostlogkey, reqno, "00", "000000", instNumber, instAmount, "",
                               "", "", "", point, pointTL, tpPoint, tpPointTL);
    return rc == 100 && approved[0] == '1';
}

// A sale request of SaleOnce's card with this order id, laid out by the
// library's own pieces into `buffer` (kCardRequestBufferSize bytes); its
// length, 0 when it does not lay out.
int LayOutSaleRequest(const SaleSettings& s, const char* orderid, unsigned char* buffer) {
    poscomm::CardTransactionInputs in;
    in.ownip = s.ownip.c_str();
    in.hostip = "127.0.0.1";
    in.port = s.port.c_str();
    in.mid = s.mid.c_str();
    in.tid = s.tid.c_str();
    in.ccno = s.ccno.c_str();
    in.expdate = s.expdate.c_str();
    in.amount = "1000";
    in.authcode = "";
    in.trancode = "5";
    in.cvc = s.cvc.c_str();
    in.instnumber = "0";
    in.orderid = orderid;
    in.reqno = "001";
    in.multpoint = "00";
    in.extpoint = "000000";
    in.CurrencyCode = "TL";
    in.versionText = " 2.3.4";
    poscomm::CCardTransaction record(poscomm::kKindCardTransaction);
    if (record.Validate(in).Failed()) return 0;
    return record.BuildRequest(in, buffer, poscomm::kCardRequestBufferSize);
}

// The sale request with order id number `order`, enciphered, for the
// host-only load.
bool BuildSaleRequest(const SaleSettings& s, int order, unsigned char* frame) {
    char orderid[32];
    std::snprintf(orderid, sizeof orderid, "HOST-%019d", order);
    unsigned char buffer[poscomm::kCardRequestBufferSize];
    bool ok = LayOutSaleRequest(s, orderid, buffer) != 0 &&
              !poscomm::EncryptMessage(s.ownip.c_str(), buffer, buffer).Failed();
    if (ok) std::memcpy(frame, buffer, kFrame);
    poscomm::SecureWipe(buffer, sizeof buffer);
    return ok;
}

// The host simulator's approval of one sale, enciphered under the terminal's
// key text: the one answer the replay host sends. The library reads a sale's
// answer without matching it to the request, so one answer serves them all.
bool PrepareReplayAnswer(const SaleSettings& s, unsigned char* frame) {
    // The input checks want a real port, which the request does not carry: a
    // host listening on any free port (0) lays its request out with another.
    SaleSettings laidOut = s;
    if (laidOut.port == "0") laidOut.port = "9000";
    unsigned char request[poscomm::kCardRequestBufferSize];
    const int length = LayOutSaleRequest(laidOut, "REPLAY-00000000000000001", request);
    if (length == 0) return false;
    poshost::HostState books(50000);
    poshost::Scenario scenario;
    poshost::CampaignTable campaigns;
    poshost::PlanTable plans;
    poshost::HostSimulator simulator(books, scenario, campaigns, plans);
    const std::string answer =
        simulator
            .Handle(std::string(reinterpret_cast<const char*>(request), size_t(length)), "plain")
            .answer;
    poscomm::SecureWipe(request, sizeof request);
    if (answer.empty() || answer.size() > size_t(kFrame)) return false;
    std::memset(frame, 0, kFrame);
    std::memcpy(frame, answer.data(), answer.size());
    return !poscomm::EncryptMessage(s.ownip.c_str(), frame, frame).Failed();
}

// The replay host: `workers` threads, each waiting in accept, so that every
// connection is served at once while there are no more clients than workers.
int Replay(int port, int workers, const SaleSettings& sale) {
    static unsigned char answer[kFrame];
    if (!PrepareReplayAnswer(sale, answer)) {
        std::fprintf(stderr, "replay: no answer to replay\n");
        return 1;
    }
    const int listener = Listen(port);
    if (listener < 0) return 1;
    std::vector<std::thread> pool;
    for (int w = 0; w < workers; ++w) {
        pool.emplace_back([listener] {
            for (;;) {
                const int fd = ::accept(listener, nullptr, nullptr);
                if (fd < 0) continue;
                unsigned char request[kFrame];
                if (ReadExactly(fd, request, kFrame)) ::send(fd, answer, kFrame, MSG_NOSIGNAL);
                ::close(fd);
            }
        });
    }
    for (auto& t : pool) t.join();
    return 0;
}

// One exchange of the prepared request; with `check`, the answer must
// decipher to an approval under the same key text.
bool HostOnce(int port, const unsigned char* request, const std::string& ownip, bool check) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    unsigned char answer[kFrame] = {};
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
              ::send(fd, request, kFrame, MSG_NOSIGNAL) == kFrame &&
              ReadExactly(fd, answer, kFrame);
    ::close(fd);
    if (ok && check) {
        ok = !poscomm::DecryptMessage(ownip.c_str(), answer, answer).Failed() && answer[0] == 0x02;
        // The answer code "00" follows the terminal id and the echoed number.
        ok = ok && answer[12] == '0' && answer[13] == '0';
    }
    return ok;
}

// Processor time (user and system, every thread so far) of this program and
// of another process, in microseconds; the other's is -1 when it cannot be read.
double OwnProcessorMicros() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto micros = [](const timeval& t) { return t.tv_sec * 1e6 + static_cast<double>(t.tv_usec); };
    return micros(usage.ru_utime) + micros(usage.ru_stime);
}

double ProcessorMicrosOf(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields 14 and 15 (user and system time in clock ticks) follow the
    // command name, which ends at the last ')'.
    const auto end = text.rfind(')');
    if (end == std::string::npos) return -1;
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    double ticks = 0;
    for (int n = 3; n <= 15 && fields >> field; ++n)
        if (n >= 14) ticks += std::stod(field);
    return ticks * 1e6 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"loopback load"};
    app.require_subcommand(1);
    int port = 0, clients = 1, serverPid = 0;
    std::string samplesFile;
    double seconds = 3;
    // The host simulator's approved test card (docs/poshost.md).
    SaleSettings sale{"", "127.0.0.1", "1234567890", "12345678", "4938410000000018", "3012", "123"};
    auto* serve = app.add_subcommand("serve", "minimal 1056-byte server");
    serve->add_option("--port", port);
    int workers = 64;
    auto* replay =
        app.add_subcommand("replay", "replay host: one prepared answer to every request");
    replay->add_option("--port", port);
    replay->add_option("--workers", workers, "threads waiting for connections");
    replay->add_option("--ownip", sale.ownip, "the key text the answer is enciphered under");
    for (auto* sub : {app.add_subcommand("baseline", "minimal client"),
                      app.add_subcommand("sale", "sales through the library"),
                      app.add_subcommand("host", "the host alone, one prepared request")}) {
        sub->add_option("--port", port)->required();
        sub->add_option("--clients", clients);
        sub->add_option("--seconds", seconds);
        sub->add_option("--ownip", sale.ownip);
        sub->add_option("--mid", sale.mid);
        sub->add_option("--tid", sale.tid);
        sub->add_option("--ccno", sale.ccno);
        sub->add_option("--server-pid", serverPid, "also report the server's processor time");
        sub->add_option("--samples", samplesFile, "append every latency to this file");
    }
    CLI11_PARSE(app, argc, argv);
    if (serve->parsed()) return Serve(port);
    sale.port = std::to_string(port);
    if (replay->parsed()) return Replay(port, workers, sale);

    const bool baseline = app.got_subcommand("baseline");
    const bool hostOnly = app.got_subcommand("host");
    if (!poscomm::StartSocketLayer()) return 2;
    // Distinct order ids, as terminals send them, so that the host's books
    // grow as they would.
    constexpr int kPreparedRequests = 4096;
    std::vector<unsigned char> requests;
    if (hostOnly) {
        requests.resize(size_t(kPreparedRequests) * kFrame);
        for (int i = 0; i < kPreparedRequests; ++i) {
            if (!BuildSaleRequest(sale, i, &requests[size_t(i) * kFrame])) return 1;
        }
        if (!HostOnce(port, requests.data(), sale.ownip, true)) {
            std::fprintf(stderr, "host: the prepared sale is not approved\n");
            return 1;
        }
    }
    std::atomic<bool> stop{false};
    std::atomic<long> errors{0};
    std::vector<std::vector<double>> latencies(static_cast<size_t>(clients));
    std::vector<std::thread> threads;
    const double ownBefore = OwnProcessorMicros();
    const double serverBefore = serverPid > 0 ? ProcessorMicrosOf(serverPid) : -1;
    auto start = Clock::now();
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            int seq = c * 1000000;  // order ids apart from the other clients'
            while (!stop.load(std::memory_order_relaxed)) {
                auto t0 = Clock::now();
                bool ok =
                    baseline ? BaselineOnce(port)
                    : hostOnly
                        ? HostOnce(port, &requests[size_t(seq++ % kPreparedRequests) * kFrame],
                                   sale.ownip, false)
                        : SaleOnce(sale, ++seq);
                auto t1 = Clock::now();
                if (!ok) errors.fetch_add(1);
                latencies[static_cast<size_t>(c)].push_back(
                    std::chrono::duration<double, std::micro>(t1 - t0).count());
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (auto& t : threads) t.join();
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const double ownUsed = OwnProcessorMicros() - ownBefore;
    const double serverUsed = serverBefore >= 0 ? ProcessorMicrosOf(serverPid) - serverBefore : -1;
    std::vector<double> all;
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    auto pct = [&](double p) {
        return all.empty() ? 0.0
                           : all[std::min(all.size() - 1, static_cast<size_t>(p * all.size()))];
    };
    nlohmann::json out = {{"mode", baseline   ? "baseline"
                                   : hostOnly ? "host"
                                              : "sale"},
                          {"clients", clients},
                          {"transactions", all.size()},
                          {"errors", errors.load()},
                          {"tps", static_cast<double>(all.size()) / elapsed},
                          {"p50_us", pct(0.50)},
                          {"p99_us", pct(0.99)}};
    out["seconds"] = elapsed;
    if (!samplesFile.empty()) {
        std::ofstream samples(samplesFile, std::ios::app);
        for (double us : all) samples << us << '\n';
    }
    const double count = all.empty() ? 1.0 : static_cast<double>(all.size());
    out["client_cpu_us"] = ownUsed / count;
    if (serverUsed >= 0) out["server_cpu_us"] = serverUsed / count;
    std::printf("%s\n", out.dump().c_str());
    return 0;
}
