/*
 * Turns feed records, bookings, rule views and test data into the JSON that the console's handlers
 * send. The functions work only on what the caller passes in and keep nothing between calls.
 * JsonText is the one place here where a document becomes text: BooksPageText calls it row by row
 * and joins the pieces by hand, while the other builders return a document for the caller to
 * serialise. RecordFilter comes before that step and decides which feed records become rows at
 * all.
 */
#include "tools/poshost/console/console_json.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>

namespace poshost {
namespace {

using nlohmann::json;

// Splits the milliseconds into whole seconds for the calendar part and a remainder padded to three
// digits: 1500 becomes 1970-01-01T00:00:01.500Z. gmtime_r fills a local tm, because several
// console threads may format times at once and gmtime's shared buffer would mix them up.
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

// Starts from json::array() so that a record without fields gives [] and not null; the order of
// the fields is kept.
json FieldsJson(const std::vector<TracedField>& fields) {
    json list = json::array();
    for (const TracedField& f : fields)
        list.push_back(
            {{"name", f.name}, {"offset", f.offset}, {"width", f.width}, {"value", f.value}});
    return list;
}

// The part of a booking that needs no lookup. BooksPageText adds the seq, the booking time and a
// VFT plan's figures. The card goes out in its masked form only.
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
    // Splits at the last colon, so that an IPv6 address keeps its own: "[::1]:5000" gives host
    // "[::1]" and port "5000". Without a colon the whole text is the host and the port stays
    // empty.
    const auto colon = hostAddress.rfind(':');
    const std::string host =
        colon == std::string::npos ? hostAddress : hostAddress.substr(0, colon);
    const std::string port = colon == std::string::npos ? "" : hostAddress.substr(colon + 1);
    std::string line = "posctl " + command + " --host " + host + " --port " + port +
                       " --mid 1234567890 --tid 12345678 --ccno " + card +
                       " --expdate 3012 --cvc 123 --amount " + amount;
    // Only this command takes a plan code and a number of instalments; a plain sale line ends at
    // the amount.
    if (command == "vft-sale") line += " --vftcode VF06 --instnumber 6";
    return line;
}

// A silent host costs the library its whole answer limit (60 s); the line
// sets a shorter one.
std::string WaitHint(const Outcome& outcome) {
    // The hint ends in a space because it is put directly before "posctl" as an environment
    // setting; for other faults it is empty and the line starts with the command.
    return outcome.fault == Fault::Silence ? "POSCOMM_ANSWER_TIMEOUT_MS=3000 " : "";
}

}  // namespace

// The indent of -1 keeps the document on one line. The event stream relies on this: it writes the
// text after "data: ", where a line break would end the field early.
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
    // The list and the event stream ask for the short row; only the lookup of a single transaction
    // pays for the peer and both field lists.
    if (detailed) {
        row["peer"] = r.peer;
        row["request"] = FieldsJson(r.request);
        row["answer"] = FieldsJson(r.answer);
    }
    return row;
}

// The three conditions must all hold, and an empty one lets everything through. Kind and result
// are compared whole, so "vft" does not match "vft-sale"; the card matches on any part.
bool RecordFilter::Passes(const TransactionRecord& r) const {
    if (!kind.empty()) {
        bool any = false;
        std::size_t start = 0;
        // Walks the comma list without copying it. With "sale,auth" and a record of kind "auth",
        // the first pass compares positions 0 to 4 and fails, the second starts at 5 and matches.
        // After the last item start becomes size + 1, which ends the loop.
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

std::string BooksPageText(const std::vector<BookedRow>& rows, std::size_t limit,
                          const std::vector<CardBalance>& cards, const BookTotals& stored,
                          const TransactionFeed& feed, const PlanTable& plans) {
    std::string text = "{\"bookings\": [";
    for (const BookedRow& row : rows) {
        json item = BookingJson(row.booking);
        item["seq"] = row.seq;
        item["booked_at"] = row.bookedAt;
        if (row.booking.family == "vft") {
            // A code that the plan table does not know leaves rate and days out of the item, so a
            // reader must not count on them.
            if (const VftPlan* plan = plans.Find(row.booking.vftcode)) {
                item["rate"] = plan->rate;
                item["days"] = plan->dayCount;
            }
        }
        // Compares addresses, not contents, to find the first row: two equal bookings still get
        // their comma.
        if (&row != &rows.front()) text += ", ";
        text += JsonText(item);
    }
    json points = json::array();
    for (const CardBalance& card : cards)
        points.push_back({{"card", card.card.empty() ? "card with digest " + card.token.substr(0, 8)
                                                     : card.card},
                          {"balance", card.balance}});
    json rest = {{"points", points}, {"limit", limit}};
    // A full page names its last seq as the next start, a shorter one ends the walk: with limit
    // 200, 200 rows give the 200th seq and 37 rows give null. When the last page happens to be
    // full, one more request returns an empty page with null.
    rest["next"] = rows.size() == limit && !rows.empty() ? json(rows.back().seq) : json(nullptr);
    rest["counts"] = {{"total", feed.Total()},
                      {"by_kind", feed.CountsByKind()},
                      {"by_result", feed.CountsByResult()}};
    rest["stored"] = {{"requests", stored.requests},
                      {"bookings", stored.bookings},
                      {"reversals", stored.reversals}};
    const std::string tail = JsonText(rest);  // {"counts": ...}
    // Drops the opening brace of the tail so that its members continue the object begun with
    // "bookings"; the tail's closing brace then closes the whole text. This needs the tail to have
    // at least one member, or the comma before it would be left hanging.
    text += "], " + tail.substr(1);
    return text;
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
    json doc = {{"cards", json::array()},
                {"amounts", json::array()},
                {"terminals", hostAddress},
                {"first", PosctlLine(hostAddress, "sale", "4938410000000018", "4250")}};
    // Published test numbers, not cards of anyone: shown whole to be copied.
    for (const TestCard& card : TestCards())
        doc["cards"].push_back(
            {{"number", card.number},
             {"outcome", card.purpose},
             {"points", card.points},
             {"posctl",
              WaitHint(card.outcome) + PosctlLine(hostAddress, "sale", card.number, "1500")}});
    for (const TestAmount& amount : TestAmounts()) {
        // This one amount belongs to a VFT sale, so its line needs the other command, which in
        // turn makes PosctlLine add the plan code. The cast to std::string makes the comparison
        // one of text, not of pointers.
        const std::string command = std::string(amount.amount) == "8800" ? "vft-sale" : "sale";
        doc["amounts"].push_back(
            {{"amount", amount.amount},
             {"outcome", amount.purpose},
             {"posctl", WaitHint(amount.outcome) +
                            PosctlLine(hostAddress, command, "4938410000000018", amount.amount)}});
    }
    return doc;
}

// One entry for each second the feed returns. A second without transactions has a mean of 0.0,
// which avoids a division by zero; a sum of 9000 us over 4 transactions gives a mean of 2.25 ms.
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
