#ifndef POSHOST_CONSOLE_CONSOLE_SERVER_H
#define POSHOST_CONSOLE_CONSOLE_SERVER_H

// The host's console: a page and a JSON API over HTTP on a port of its own,
// served by its own threads, so that watching never holds up the host's port.
// It shows the transactions as they happen, the books, and the rules and
// faults in force, and switches faults and scenarios at run time. Everything
// it sends is as safe to show as the log: card numbers masked, expiry dates,
// CVV2 and keys never.

#include <memory>
#include <string>

#include "tools/poshost/books/book_store.h"
#include "tools/poshost/books/host_state.h"
#include "tools/poshost/certify/certification_run.h"
#include "tools/poshost/rules/plan_table.h"
#include "tools/poshost/rules/scenario.h"
#include "tools/poshost/server/transaction_feed.h"

namespace poshost {

// "[ADDR:]PORT": the console's address, loopback when none is given. False
// with a reason.
bool ParseConsoleAddress(const std::string& text, std::string& host, int& port, std::string& error);
bool IsLoopbackAddress(const std::string& host);

// The parts of the host that the console reads and switches.
struct ConsoleParts {
    TransactionFeed& feed;
    HostState& state;
    Scenario& scenario;
    const PlanTable& plans;
    std::string hostAddress;                    // the host's own "ADDR:PORT", for the posctl lines
    BookStore* books = nullptr;                 // the stored books' totals; none: not shown
    CertificationRun* certification = nullptr;  // the Certification view; none: not shown
};

class ConsoleServer {
  public:
    explicit ConsoleServer(const ConsoleParts& parts);
    ~ConsoleServer();  // stops it
    ConsoleServer(const ConsoleServer&) = delete;
    ConsoleServer& operator=(const ConsoleServer&) = delete;

    // address as ParseConsoleAddress reads it; a non-loopback address needs
    // a token, which every request must then carry. Starts serving on a
    // thread of its own. False with a reason.
    bool Start(const std::string& address, const std::string& token, std::string& error);
    std::string BoundAddress() const;  // "127.0.0.1:PORT"
    void Stop();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace poshost

#endif
