#include "tools/poshost/console/console_json.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>

namespace poshost {
namespace {

using nlohmann::json;

std::string IsoTime(int64_t ms) {
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
    char full[40];
    std::snprintf(full, sizeof full, "%s.%03dZ", stamp, static_cast<int>(ms % 1000));
    return full;
}

json FieldsJson(const std::vector<TracedField>& fields) {
    json list = json::array();
    for (const TracedField& f : fields)
        list.push_back(
            {{"name", f.name}, {"offset", f.offset}, {"width", f.width}, {"value", f.value}});
    return list;
}

json BookingJson(const Booking& b) {
    return {{"family", b.family},
            {"type", b.type},
            {"hostlogkey", b.hostlogkey},
            {"authcode", b.authcode},
            {"orderid", b.orderid},
            {"mid", b.mid},
            {"tid", b.tid},
            {"parent", b.parent},
            {"card", b.maskedCard},
            {"vftcode", b.vftcode},
            {"instalments", b.instalments},
            {"amount", b.amount},
            {"consumed", b.consumed},
            {"captured", b.captured},
            {"reversed", b.reversed}};
}

// The posctl command line of a sale (or, for the VFT amounts, a VFT sale).
std::string PosctlLine(const std::string& hostAddress, const std::string& command,
                       const std::string& card, const std::string& amount) {
    const auto colon = hostAddress.rfind(':');
    const std::string host =
        colon == std::string::npos ? hostAddress : hostAddress.substr(0, colon);
    const std::string port = colon == std::string::npos ? "" : hostAddress.substr(colon + 1);
    std::string line = "posctl " + command + " --host " + host + " --port " + port +
                       " --mid 1234567890 --tid 12345678 --ccno " + card +
                       " --expdate 3012 --cvc 123 --amount " + amount;
    if (command == "vft-sale") line += " --vftcode VF06 --instnumber 6";
    return line;
}

// A silent host costs the library its whole answer limit (60 s); the line
// sets a shorter one.
std::string WaitHint(const Outcome& outcome) {
    return outcome.fault == Fault::Silence ? "POSCOMM_ANSWER_TIMEOUT_MS=3000 " : "";
}

}  // namespace

std::string JsonText(const json& document) {
    return document.dump(-1, ' ', false, json::error_handler_t::replace);
}

json RecordJson(const TransactionRecord& r, bool detailed) {
    json row = {{"id", r.id},
                {"time", IsoTime(r.timeMs)},
                {"kind", r.kind},
                {"mode", r.mode},
                {"mid", r.mid},
                {"tid", r.tid},
                {"card", r.card},
                {"amount", r.amount},
                {"currency", r.currency},
                {"rule", r.rule},
                {"code", r.code},
                {"text", r.text},
                {"result", r.result},
                {"fault", r.fault},
                {"expected", r.expected},
                {"finished", r.finished},
                {"elapsed_ms", r.elapsedUs / 1000.0},
                {"delivery", r.delivery}};
    if (detailed) {
        row["peer"] = r.peer;
        row["request"] = FieldsJson(r.request);
        row["answer"] = FieldsJson(r.answer);
    }
    return row;
}

bool RecordFilter::Passes(const TransactionRecord& r) const {
    if (!kind.empty()) {
        bool any = false;
        std::size_t start = 0;
        while (start <= kind.size() && !any) {
            const auto comma = kind.find(',', start);
            const auto end = comma == std::string::npos ? kind.size() : comma;
            any = kind.compare(start, end - start, r.kind) == 0;
            start = end + 1;
        }
        if (!any) return false;
    }
    if (!card.empty() && r.card.find(card) == std::string::npos) return false;
    return result.empty() || result == r.result;
}

json BooksJson(const BooksSnapshot& books, const TransactionFeed& feed, const PlanTable& plans,
               const CardTokenKey& tokens) {
    std::vector<Booking> sorted = books.bookings;
    // Host log keys begin with the booking time and end with a sequence.
    auto sequence = [](const std::string& key) { return key.size() > 11 ? key.substr(11) : key; };
    std::sort(sorted.begin(), sorted.end(), [&sequence](const Booking& a, const Booking& b) {
        return sequence(a.hostlogkey) < sequence(b.hostlogkey);
    });
    json doc = {{"open_authorisations", json::array()},
                {"sales", json::array()},
                {"captures", json::array()},
                {"returns", json::array()},
                {"reversals", json::array()},
                {"points", json::array()},
                {"vft", json::array()}};
    std::map<std::string, std::string> cardOfToken;
    for (const TestCard& card : TestCards())
        cardOfToken[tokens.Token(card.number)] = MaskCardNumber(card.number);
    std::map<std::string, json> vftByCard;
    for (const Booking& b : sorted) {
        if (!b.token.empty() && !b.maskedCard.empty()) cardOfToken[b.token] = b.maskedCard;
        const json row = BookingJson(b);
        if (b.reversed) doc["reversals"].push_back(row);
        if (b.family == "card") {
            if (b.type == "auth" && !b.captured && !b.reversed)
                doc["open_authorisations"].push_back(row);
            else if (b.type == "sale" && !b.reversed)
                doc["sales"].push_back(row);
            else if (b.type == "capture" && !b.reversed)
                doc["captures"].push_back(row);
            else if (b.type == "return" && !b.reversed)
                doc["returns"].push_back(row);
        } else if (b.family == "point" && b.type == "return" && !b.reversed) {
            doc["returns"].push_back(row);
        } else if (b.family == "vft") {
            json plan = row;
            const VftPlan* found = plans.Find(b.vftcode);
            if (found) {
                plan["rate"] = found->rate;
                plan["days"] = found->dayCount;
            }
            vftByCard[b.maskedCard].push_back(plan);
        }
    }
    for (auto& [card, list] : vftByCard) doc["vft"].push_back({{"card", card}, {"plans", list}});
    std::map<std::string, int64_t> pointsByCard;
    for (const auto& [token, points] : books.balances) {
        const auto known = cardOfToken.find(token);
        // A card that the host knows by its digest only (a point inquiry):
        // the digest's first characters tell such cards apart.
        const std::string card =
            known != cardOfToken.end() ? known->second : "card with digest " + token.substr(0, 8);
        pointsByCard[card] = points;
    }
    for (const auto& [card, points] : pointsByCard)
        doc["points"].push_back({{"card", card}, {"balance", points}});
    json counts = {{"total", feed.Total()},
                   {"by_kind", feed.CountsByKind()},
                   {"by_result", feed.CountsByResult()}};
    doc["counts"] = counts;
    doc["bookings"] = books.bookings.size();
    return doc;
}

json RuleViewsJson(const std::vector<Scenario::RuleView>& views) {
    json list = json::array();
    for (const Scenario::RuleView& v : views)
        list.push_back({{"id", v.id},
                        {"name", v.name},
                        {"match", v.match},
                        {"outcome", v.outcome},
                        {"remaining", v.remaining}});
    return list;
}

json TestCardsJson(const std::string& hostAddress) {
    json doc = {{"cards", json::array()}, {"amounts", json::array()}};
    // Published test numbers, not cards of anyone: shown whole to be copied.
    for (const TestCard& card : TestCards())
        doc["cards"].push_back(
            {{"number", card.number},
             {"outcome", card.purpose},
             {"points", card.points},
             {"posctl",
              WaitHint(card.outcome) + PosctlLine(hostAddress, "sale", card.number, "1500")}});
    for (const TestAmount& amount : TestAmounts()) {
        const std::string command = std::string(amount.amount) == "8800" ? "vft-sale" : "sale";
        doc["amounts"].push_back(
            {{"amount", amount.amount},
             {"outcome", amount.purpose},
             {"posctl", WaitHint(amount.outcome) +
                            PosctlLine(hostAddress, command, "4938410000000018", amount.amount)}});
    }
    return doc;
}

json StatsJson(const TransactionFeed& feed, int seconds) {
    json list = json::array();
    for (const SecondFigures& s : feed.LastSeconds(seconds))
        list.push_back({{"second", s.second},
                        {"count", s.count},
                        {"mean_ms", s.count ? s.elapsedSumUs / s.count / 1000.0 : 0.0},
                        {"max_ms", s.elapsedMaxUs / 1000.0}});
    return {{"seconds", list}, {"window", seconds}};
}

}  // namespace poshost
