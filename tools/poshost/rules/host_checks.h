#ifndef POSHOST_HOST_CHECKS_H
#define POSHOST_HOST_CHECKS_H

// The checks a real host makes of a request before it books, each with its
// name, answer code and reason (the refusal table of docs/poshost.md): the
// card number's check digit, the expiry's month and date, a test card's
// CVV2, an amount of nothing and the limit of each message. They come after
// the outcome rules; a rule that names a check in its match ("check":
// "expired") decides in its place.

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace poshost {

struct HostCheck {
    const char* name;      // what a scenario rule's "check" names
    const char* messages;  // the messages it applies to, "a|b|c"
    const char* code;      // two-digit answer code
    const char* reason;
};

// A documented limit of one message's amount (minor units; points for a
// point usage).
struct AmountLimit {
    const char* message;
    int64_t limit;
};

// The checks in the order they are made.
const std::vector<HostCheck>& HostCheckTable();

// What the checks look at; a null pointer for what the request does not
// carry. The card data is read in place, never copied.
struct CheckedRequest {
    std::string message;  // the message name
    const std::string* card = nullptr;
    const std::string* expdate = nullptr;  // YYMM
    const std::string* cvc = nullptr;      // empty or XXX: sent without one
    const std::string* amount = nullptr;
};

// The CVV2 of every documented test card.
constexpr const char* kTestCardCvc = "123";

class HostChecks {
  public:
    using Clock = std::function<std::time_t()>;

    // The host's current month is the UTC month of the clock (default: the
    // system's; tests inject their own).
    explicit HostChecks(Clock clock = nullptr);

    // The first check that the request fails; nullptr when it passes all.
    const HostCheck* FirstFailed(const CheckedRequest& request) const;

  private:
    Clock clock_;
};

}  // namespace poshost

#endif
