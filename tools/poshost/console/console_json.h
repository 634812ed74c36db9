#ifndef POSHOST_CONSOLE_CONSOLE_JSON_H
#define POSHOST_CONSOLE_CONSOLE_JSON_H

// The console API's documents (docs/poshost.md, "Console"): made from the
// feed, the books and the rules, never holding a card number (but the
// published test cards'), an expiry date, a CVV2, a card digest or a key.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tools/poshost/books/book_store.h"
#include "tools/poshost/books/host_state.h"
#include "tools/poshost/rules/plan_table.h"
#include "tools/poshost/rules/scenario.h"
#include "tools/poshost/server/card_privacy.h"
#include "tools/poshost/server/transaction_feed.h"

namespace poshost {

// One feed row; with the fields the host read and wrote when detailed.
nlohmann::json RecordJson(const TransactionRecord& record, bool detailed);

// Which rows a filter lets through: kind (a name or a comma list), card (a
// part of the masked card: "0018"), result.
struct RecordFilter {
    std::string kind, card, result;
    bool Passes(const TransactionRecord& record) const;
};

// A page of the books as text: the bookings after a seq (with the VFT
// plans' rate and days), where the next page starts (null after the last),
// the point balances of the first cards, the feed's counts since start and
// the stored totals. Written row by row: a page never stands in memory as a
// document of its own.
std::string BooksPageText(const std::vector<BookedRow>& rows, std::size_t limit,
                          const std::vector<CardBalance>& cards, const BookTotals& stored,
                          const TransactionFeed& feed, const PlanTable& plans);
nlohmann::json RuleViewsJson(const std::vector<Scenario::RuleView>& views);
// The documented test cards and amounts, each with a posctl command line
// against hostAddress ("ADDR:PORT").
nlohmann::json TestCardsJson(const std::string& hostAddress);
// Transactions per second and answer times over the last seconds.
nlohmann::json StatsJson(const TransactionFeed& feed, int seconds);

// A document as text: bytes that are not UTF-8 are replaced, never thrown on.
std::string JsonText(const nlohmann::json& document);

}  // namespace poshost

#endif
