#include "tools/poshost/rules/host_checks.h"

#include <cstring>
#include <vector>

#include "tools/poshost/rules/card_number_check.h"
#include "tools/poshost/rules/scenario.h"

namespace poshost {
namespace {

// The requests that carry the card data the terminal read.
constexpr const char* kCardMessages = "auth|sale|point-usage|point-inquiry|point-void|vft-sale";

enum class Rule { CardNumber, ExpiryMonth, Expired, Cvc, NoAmount, AmountLimit };

struct Row {
    HostCheck check;
    Rule rule;
};

// In the order a host checks; the first that fails gives the answer.
const std::vector<Row> kRows = {
    {{"card-number", "auth|sale|point-usage|point-inquiry|point-void", "14", "INVALID CARD NUMBER"},
     Rule::CardNumber},
    {{"expiry-month", kCardMessages, "30", "INVALID EXPIRY DATE"}, Rule::ExpiryMonth},
    {{"expired", kCardMessages, "54", "EXPIRED CARD"}, Rule::Expired},
    {{"cvv2", "auth|sale|vft-sale", "82", "INVALID CVV2"}, Rule::Cvc},
    {{"no-amount", "auth|sale|point-usage", "13", "INVALID AMOUNT"}, Rule::NoAmount},
    {{"amount-limit", "auth|sale|point-usage|vft-inquiry|vft-sale", "61", "EXCEEDS AMOUNT LIMIT"},
     Rule::AmountLimit},
};

const std::vector<AmountLimit> kLimits = {
    {"auth", 100000000},        // 1 000 000.00 TL
    {"sale", 100000000},        // 1 000 000.00 TL
    {"point-usage", 1000000},   // 1 000 000 points
    {"vft-inquiry", 50000000},  // 500 000.00 TL
    {"vft-sale", 50000000},     // 500 000.00 TL
};

bool Lists(const char* list, const std::string& name) {
    const std::size_t size = std::strlen(list);
    for (std::size_t start = 0; start <= size;) {
        const char* bar = std::strchr(list + start, '|');
        const std::size_t end = bar ? static_cast<std::size_t>(bar - list) : size;
        if (name.compare(0, std::string::npos, list + start, end - start) == 0) return true;
        start = end + 1;
    }
    return false;
}

int TwoDigits(const std::string& text, std::size_t at) {
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

bool FourDigits(const std::string& text) {
    return text.size() == 4 && text.find_first_not_of("0123456789") == std::string::npos;
}

bool IsTestCard(const std::string& card) {
    for (const TestCard& test : TestCards())
        if (card == test.number) return true;
    return false;
}

}  // namespace

const std::vector<HostCheck>& HostCheckTable() {
    static const std::vector<HostCheck> table = [] {
        std::vector<HostCheck> checks;
        for (const Row& row : kRows) checks.push_back(row.check);
        return checks;
    }();
    return table;
}

HostChecks::HostChecks(Clock clock) : clock_(std::move(clock)) {
    if (!clock_) clock_ = [] { return std::time(nullptr); };
}

const HostCheck* HostChecks::FirstFailed(const CheckedRequest& r) const {
    for (const Row& row : kRows) {
        if (!Lists(row.check.messages, r.message)) continue;
        bool fails = false;
        switch (row.rule) {
            case Rule::CardNumber:
                fails = r.card && !PassesLuhnCheck(*r.card);
                break;
            case Rule::ExpiryMonth:
                fails = r.expdate && (!FourDigits(*r.expdate) || TwoDigits(*r.expdate, 2) < 1 ||
                                      TwoDigits(*r.expdate, 2) > 12);
                break;
            case Rule::Expired: {
                if (!r.expdate) break;
                const std::time_t now = clock_();
                std::tm utc{};
                gmtime_r(&now, &utc);
                // YYMM is 2000 to 2099; a card is valid to the end of its month.
                const int expiry =
                    (2000 + TwoDigits(*r.expdate, 0)) * 12 + TwoDigits(*r.expdate, 2);
                fails = expiry < (1900 + utc.tm_year) * 12 + utc.tm_mon + 1;
                break;
            }
            case Rule::Cvc:
                fails = r.cvc && r.card && !r.cvc->empty() && *r.cvc != "XXX" && *r.cvc != "xxx" &&
                        IsTestCard(*r.card) && *r.cvc != kTestCardCvc;
                break;
            case Rule::NoAmount:
                fails = r.amount && AmountValue(*r.amount) == 0;
                break;
            case Rule::AmountLimit:
                for (const AmountLimit& limit : kLimits)
                    if (r.message == limit.message && r.amount)
                        fails = AmountValue(*r.amount) > limit.limit;
                break;
        }
        if (fails) return &row.check;
    }
    return nullptr;
}

}  // namespace poshost
