// The console's JSON API against a real poshost on loopback: every endpoint,
// the token rule, masking (no response holds a card number, expiry, CVV2 or
// key of a transaction), faults switched at run time as the library sees
// them, and bad requests refused with a clear 4xx while the host serves on.

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "e2e/card_call.h"
#include "e2e/poshost_process.h"
#include "poscomm/api/card_transaction_driver.h"
#include "support/sale_inputs.h"
#include "support/test_keys.h"

namespace {

using namespace poscomm_test;
using nlohmann::json;

// A card that no test card rule knows (Luhn-valid), with its secrets.
constexpr char kCard[] = "5400000000000005";
// kCard with its middle eight digits starred out: four digits, eight stars, four digits. It must
// change together with kCard.
constexpr char kMaskedCard[] = "5400********0005";
constexpr char kSecretExpiry[] = "2907";
constexpr char kSecretCvc[] = "864";

// The 1500 ms answer limit has to stay below the silence the fault test asks of the host (5000
// ms), so that the library gives up first, and above the 50 ms of its delay fault, which must
// still end in an approval.
poscomm::ExchangeTiming ShortWaits() {
    poscomm::ExchangeTiming timing;
    timing.attemptPauseMs = 100;
    timing.answerLimitMs = 1500;
    return timing;
}

// poshost with its console on a free loopback port.
class Console {
  public:
    // The common arguments go in front of the test's own. Port 0 lets the system choose a free
    // port, so the real one is known only from the host's output; the loop below waits up to about
    // 2 s (200 times 10 ms) for it.
    explicit Console(std::vector<std::string> arguments = {}) {
        arguments.insert(arguments.begin(), {"--console", "127.0.0.1:0", "--quiet"});
        host_ = std::make_unique<PoshostProcess>(arguments);
        // The console's line follows the host's at once.
        for (int i = 0; i < 200 && ConsolePort() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A host that runs but never printed its console line counts as not running, so tests assert
    // this before they use any port.
    bool Running() const { return host_->Running() && ConsolePort() != 0; }
    const char* HostPort() const { return host_->Port(); }
    std::string Output() const { return host_->Output(); }
    int ConsolePort() const {
        const std::string out = host_->Output();
        const auto at = out.find("console on http://127.0.0.1:");
        if (at == std::string::npos) return 0;
        return std::atoi(out.c_str() + at + 28);
    }
    // Makes a new client for each call, so the reader threads of the stream tests share no
    // connection with the main thread. A response that stalls for 5 s fails the request instead of
    // hanging the test.
    httplib::Client Client() const {
        httplib::Client client("127.0.0.1", ConsolePort());
        client.set_read_timeout(5, 0);
        return client;
    }

    // Every response body this test has seen, for the masking check.
    json Get(const std::string& path, int expected = 200) {
        auto res = Client().Get(path.c_str());
        EXPECT_TRUE(res) << path;
        if (!res) return json();
        // Kept before the status is checked, so the bodies of refusals are searched for secrets as
        // well.
        seen_ += res->body;
        EXPECT_EQ(res->status, expected) << path << ": " << res->body;
        // Parsing without exceptions: a body that is not JSON comes back as a discarded value,
        // which is no object, and the caller's own checks then fail on it.
        return json::parse(res->body, nullptr, false);
    }
    json Send(const std::string& method, const std::string& path, const std::string& body,
              int expected, const char* type = "application/json") {
        httplib::Client client = Client();
        // A method other than POST and DELETE is sent as PUT. DELETE carries neither the body nor
        // the type, so callers pass an empty body for it.
        httplib::Result res = method == "POST"     ? client.Post(path.c_str(), body, type)
                              : method == "DELETE" ? client.Delete(path.c_str())
                                                   : client.Put(path.c_str(), body, type);
        EXPECT_TRUE(res) << method << " " << path;
        if (!res) return json();
        seen_ += res->body;
        EXPECT_EQ(res->status, expected) << method << " " << path << ": " << res->body;
        return json::parse(res->body, nullptr, false);
    }
    const std::string& Seen() const { return seen_; }

    // A sale through the card driver (plain mode); the library's result.
    int Sale(const char* card, const char* amount = "1500") {
        // The inputs hold only a pointer to this text, so it has to live until RunCardTransaction
        // returns.
        const std::string orderid = NextOrderId();
        poscomm::CardTransactionInputs in = SaleInputs(kPlainKey, HostPort(), kMid);
        in.ccno = card;
        in.expdate = kSecretExpiry;
        in.cvc = kSecretCvc;
        in.amount = amount;
        in.orderid = orderid.c_str();
        Outputs o;
        poscomm::CardTransactionOutputs out = DriverOutputs(o);
        return poscomm::RunCardTransaction(in, out, poscomm::kKindCardTransaction, ShortWaits());
    }

    // The newest row of the feed, once it is finished.
    json NewestFinished() {
        // The sale's caller can have its answer before the feed marks the row finished, hence up
        // to 100 tries, 20 ms apart.
        for (int i = 0; i < 100; ++i) {
            const json list = Get("/api/transactions?limit=1");
            if (!list["transactions"].empty() && list["transactions"][0]["finished"] == true)
                return list["transactions"][0];
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // A null value matches no expected field, so a row that never finished fails the caller's
        // test.
        return json();
    }

  private:
    std::unique_ptr<PoshostProcess> host_;
    // Get and Send append to this without a lock, so they belong to the test's main thread; reader
    // threads use Client() and keep their own text.
    std::string seen_;
};

TEST(ConsoleApi, ShowsATransactionInTheFeedTheDetailAndTheBooksMasked) {
    Console console;
    ASSERT_TRUE(console.Running()) << console.Output();
    // The events stream sees the sale as it happens: once the stream has
    // greeted its reader, and before its heartbeat (every 5000 ms) would
    // have brought it.
    std::atomic<bool> open{false}, streamed{false};
    // Written by the reader thread alone until it is joined; while it runs, the main thread looks
    // only at the two atomics.
    std::string stream;
    std::thread reader([&] {
        httplib::Client client = console.Client();
        client.Get("/api/events", [&](const char* data, size_t length) {
            // A chunk may end in the middle of an event, so the searches run over all the text
            // received so far, not over the chunk.
            stream.append(data, length);
            if (stream.find(": connected") != std::string::npos) open = true;
            if (stream.find(kMaskedCard) != std::string::npos) streamed = true;
            // Returning false makes the client drop the stream, which is what ends the reader
            // thread.
            return !streamed;
        });
    });
    const auto opened = std::chrono::steady_clock::now();
    while (!open && std::chrono::steady_clock::now() - opened < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(open) << "the stream did not open";
    const auto sold = std::chrono::steady_clock::now();
    ASSERT_EQ(console.Sale(kCard), 100);
    // The clock started before the sale, so the sale's own time counts towards the 4 s.
    while (!streamed && std::chrono::steady_clock::now() - sold < std::chrono::seconds(4))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(streamed) << "no event before the heartbeat";
    if (!streamed) {
        // Without another event the receiver might not run again, and the join below would wait on
        // it.
        console.Sale(kCard);  // ends a reader that missed the first
    }
    reader.join();
    console.Sale("4938410000000059");  // declined 05

    // The declined sale came last, so it is the newest row; the approved one is fetched through
    // the result filter further down.
    const json row = console.NewestFinished();
    EXPECT_EQ(row["kind"], "sale");
    EXPECT_EQ(row["result"], "declined");
    EXPECT_EQ(row["code"], "05");
    EXPECT_EQ(row["rule"], "test card ending 0059");
    const json approved = console.Get("/api/transactions?result=approved")["transactions"];
    ASSERT_GE(approved.size(), 1u);
    const json& first = approved[0];
    EXPECT_EQ(first["card"], kMaskedCard);
    EXPECT_EQ(first["amount"], "1500");
    EXPECT_EQ(first["currency"], "TL");
    EXPECT_EQ(first["mode"], "plain");
    EXPECT_EQ(first["mid"], kMid);
    EXPECT_EQ(first["code"], "00");
    // The card filter takes the last four digits, and just one sale used the card ending in 0059.
    EXPECT_EQ(console.Get("/api/transactions?card=0059")["transactions"].size(), 1u);
    EXPECT_EQ(console.Get("/api/transactions?kind=koi")["transactions"].size(), 0u);

    // dump() writes a numeric id as bare digits, so 7 gives /api/transactions/7.
    const json detail = console.Get("/api/transactions/" + first["id"].dump());
    // The detail lists its fields as name and value pairs. In a map, a field that is absent reads
    // as an empty text and fails its comparison.
    std::map<std::string, std::string> request;
    for (const json& field : detail["request"]) request[field["name"]] = field["value"];
    EXPECT_EQ(request["ccno"], kMaskedCard);
    EXPECT_EQ(request["expdate"], "(not shown)");
    EXPECT_EQ(request["cvc"], "(not shown)");
    // The message carries the amount padded to twelve digits, so the "1500" of the sale appears
    // with eight zeros in front, while the feed row above shows it without them.
    EXPECT_EQ(request["amount"], "000000001500");
    bool answerCode = false;
    for (const json& field : detail["answer"])
        answerCode |= field["name"] == "answerCode" && field["value"] == "00";
    EXPECT_TRUE(answerCode) << detail.dump();

    // Books in memory are stored a moment behind the answers.
    json books;
    // On the first pass books is still null: indexing it adds an empty "bookings" entry, so the
    // loop is entered. Later passes wait 20 ms before they ask again.
    for (int i = 0; i < 100 && books["bookings"].empty(); ++i) {
        if (i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        books = console.Get("/api/books");
    }
    ASSERT_GE(books["bookings"].size(), 1u);
    EXPECT_EQ(books["bookings"][0]["type"], "sale");
    EXPECT_EQ(books["bookings"][0]["card"], kMaskedCard);
    EXPECT_EQ(books["bookings"][0]["reversed"], false);
    // At least 2 and not exactly 2, since a missed event above adds a third sale. The declined
    // count is exact because that extra sale uses the other card.
    EXPECT_GE(books["counts"]["by_kind"]["sale"].get<int>(), 2);
    EXPECT_EQ(books["counts"]["by_result"]["declined"], 1);
    EXPECT_TRUE(books["points"].is_array());
    EXPECT_GE(books["stored"]["bookings"].get<int>(), 1);
    EXPECT_EQ(console.Get("/api/stats")["seconds"].back()["count"].get<int>() >= 1, true);
    const json cards = console.Get("/api/test-cards");
    EXPECT_NE(cards["cards"][0]["posctl"].get<std::string>().find(
                  std::string("posctl sale --host 127.0.0.1 --port ") + console.HostPort()),
              std::string::npos);
    for (const json& card : cards["cards"]) {
        // Only this card is checked for a command that sets its own answer timeout. Searching with
        // rfind from position 0 can match at the very start only, so the comparison with 0 means
        // "begins with".
        if (card["number"] != "4938410000009019") continue;
        EXPECT_EQ(card["posctl"].get<std::string>().rfind(
                      "POSCOMM_ANSWER_TIMEOUT_MS=3000 posctl sale", 0),
                  0u);
    }
    // Fetched through Client() and not through Get, because these bodies are not JSON; they
    // therefore do not enter the text searched below.
    for (const char* page : {"/", "/console.js", "/console.css"}) {
        auto res = console.Client().Get(page);
        ASSERT_TRUE(res) << page;
        EXPECT_EQ(res->status, 200) << page;
        EXPECT_NE(res->get_header_value("Content-Security-Policy").find("script-src 'self'"),
                  std::string::npos);
    }

    // Nothing the API said holds the card number, its expiry, its CVV2, a
    // card digest or a key (the test card table shows the published numbers).
    const std::string& seen = console.Seen() + stream;
    // The expiry and CVV2 are searched for with their quotes, as JSON string values: bare digits
    // such as 864 could turn up by chance in an id, a time or an amount.
    for (const std::string& secret :
         {std::string(kCard), std::string("\"") + kSecretExpiry + "\"",
          std::string("\"") + kSecretCvc + "\"", std::string(poscomm::test::kTestPhrase24),
          std::string(poscomm::test::kTestPhrase12), std::string(poscomm::test::kTestEnvelopeKey),
          std::string("6259d396")})
        EXPECT_EQ(seen.find(secret), std::string::npos) << secret;
}

// One fault to switch on, with what it must lead to: the code the library returns, which the feed
// must also predict as text (115 as "115"), and the fault's name in the row.
struct FaultCase {
    const char* body;
    int result;         // what the library reports for the next sale
    const char* fault;  // as the feed names it
};

// A fault switched on for one transaction: the next sale gets it, the feed
// says what the library reports, and the sale after is answered again.
TEST(ConsoleApi, SwitchesAFaultForTheNextTransactionsOrForACard) {
    // The host stays silent for longer than the 1500 ms that ShortWaits allows for an answer, so
    // the silence case ends by the library's limit with 121.
    Console console({"--silence-ms", "5000"});
    ASSERT_TRUE(console.Running()) << console.Output();
    const FaultCase cases[] = {
        {R"({"fault": "close", "times": 1})", 115, "close"},
        {R"({"fault": "silence", "times": 1, "message": "sale"})", 121, "silence"},
        {R"({"fault": "bad-lrc", "times": 1})", 103, "bad-lrc"},
        // The host cuts the frame before its end: the LRC cannot hold.
        {R"({"fault": "truncate", "times": 1})", 103, "truncate"},
        {R"({"fault": "delay", "times": 1, "delay_ms": 50})", 100, "delay"},
        {R"({"fault": "split", "times": 1})", 100, "split"},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.body);
        // 201 with a list of exactly one rule also shows that the rule of the case before is gone;
        // a leftover would make the size 2.
        const json added = console.Send("POST", "/api/faults", c.body, 201);
        ASSERT_EQ(added["faults"].size(), 1u);
        EXPECT_EQ(console.Sale(kCard), c.result);
        const json row = console.NewestFinished();
        EXPECT_EQ(row["fault"], c.fault);
        EXPECT_EQ(row["expected"], std::to_string(c.result));
        EXPECT_TRUE(console.Get("/api/faults")["faults"].empty()) << "the rule is not spent";
        // A sale with no rule left has to succeed, which proves that the fault neither outlived
        // its one use nor harmed the host.
        EXPECT_EQ(console.Sale(kCard), 100);
    }

    // For a card: only that card's sales, until the rule is removed.
    const json forCard = console.Send("POST", "/api/faults",
                                      R"({"fault": "close", "card": "5400000000000005"})", 201);
    // This rule gives no "times", so the two failing sales below do not use it up, and it lasts
    // until the DELETE. Its card is masked in the list even though it was posted in full.
    const json rules = console.Get("/api/faults")["faults"];
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0]["match"], std::string("card=") + kMaskedCard);
    EXPECT_EQ(console.Sale(kCard), 115);
    EXPECT_EQ(console.Sale(kCard), 115);
    // Another card goes through while the rule is active, so the match is on the card and not on
    // every sale.
    EXPECT_EQ(console.Sale("4938410000000018"), 100);
    console.Send("DELETE", "/api/faults/" + forCard["id"].dump(), "", 200);
    EXPECT_EQ(console.Sale(kCard), 100);

    // Any outcome rule, and a whole scenario, loaded and cleared at run time.
    console.Send("POST", "/api/rules",
                 R"({"match": {"message": "sale"}, "answer": "decline", "code": "51",
                     "text": "INSUFFICIENT FUNDS", "times": 1, "name": "one refusal"})",
                 201);
    // The library's result is not needed here; the feed row tells which rule answered and with
    // what code.
    console.Sale(kCard);
    EXPECT_EQ(console.NewestFinished()["rule"], "one refusal");
    EXPECT_EQ(console.NewestFinished()["code"], "51");
    const json loaded =
        console.Send("POST", "/api/scenario",
                     R"({"rules": [{"name": "all sales refused", "match": {"message": "sale"},
                       "answer": "decline", "code": "05"}]})",
                     200);
    EXPECT_EQ(loaded["rules"][0]["name"], "all sales refused");
    // One rule only: the scenario's own. The earlier refusal had a single use, which the sale
    // before spent.
    EXPECT_EQ(console.Get("/api/scenario")["rules"].size(), 1u);
    console.Sale(kCard);
    EXPECT_EQ(console.NewestFinished()["code"], "05");
    console.Send("DELETE", "/api/scenario", "", 200);
    console.Sale(kCard);
    // Approval after the DELETE shows that clearing the scenario brings the default answers back.
    EXPECT_EQ(console.NewestFinished()["code"], "00");
    // Covers the answers to rules as well: a card number posted in a rule must not come back in
    // any response read through Get or Send.
    EXPECT_EQ(console.Seen().find(kCard), std::string::npos);
}

TEST(ConsoleApi, RefusesBadRequestsClearlyAndServesOn) {
    Console console;
    ASSERT_TRUE(console.Running()) << console.Output();
    // One request and the status it must get. The type matters only for requests with a body, so
    // the DELETE and GET cases leave it empty.
    struct BadRequest {
        const char* method;
        const char* path;
        std::string body;
        int status;
        const char* type;
    };
    const BadRequest cases[] = {
        {"POST", "/api/faults", R"({"fault": "lightning"})", 400, "application/json"},
        {"POST", "/api/faults", R"({"fault": "close", "times": 0})", 400, "application/json"},
        {"POST", "/api/faults", R"({"fault": "close", "card": "4938-0018"})", 400,
         "application/json"},
        {"POST", "/api/faults", R"({"fault": "close", "message": "refund"})", 400,
         "application/json"},
        {"POST", "/api/faults", R"({"fault": "close", "colour": "red"})", 400, "application/json"},
        {"POST", "/api/faults", R"({"fault": "close",)", 400, "application/json"},
        {"POST", "/api/faults", R"(["close"])", 400, "application/json"},
        {"POST", "/api/faults", R"({"fault": "close"})", 415, "text/plain"},
        {"POST", "/api/faults", "{\"fault\": \"" + std::string(100 * 1024, 'x') + "\"}", 413,
         "application/json"},
        {"POST", "/api/rules", R"({"answer": "maybe"})", 400, "application/json"},
        // A whole scenario posted as a rule would otherwise approve everything.
        {"POST", "/api/rules", R"({"rules": [{"answer": "decline"}]})", 400, "application/json"},
        {"POST", "/api/rules", R"({"answer": "decline", "times": 1e300})", 400, "application/json"},
        {"POST", "/api/rules", R"({"answer": "decline", "times": -5})", 400, "application/json"},
        {"POST", "/api/rules",
         R"({"answer": "decline", "text": ")" + std::string(5000, 'A') + "\"}", 400,
         "application/json"},
        {"POST", "/api/scenario", R"({"rules": [{"fault": "lightning"}]})", 400,
         "application/json"},
        {"POST", "/api/scenario", R"({"rulez": []})", 400, "application/json"},
        {"DELETE", "/api/faults/999", "", 404, ""},
        {"GET", "/api/transactions/999", "", 404, ""},
        {"GET", "/api/nothing", "", 404, ""},
    };
    for (const BadRequest& c : cases) {
        // Cut to 60 characters because one of the bodies is over 100 KiB long and would flood a
        // failure message.
        SCOPED_TRACE(std::string(c.method) + " " + c.path + " " + c.body.substr(0, 60));
        // The comparison needs a std::string on one side; two char pointers would compare
        // addresses, not text.
        const json answer = c.method == std::string("GET")
                                ? console.Get(c.path, c.status)
                                : console.Send(c.method, c.path, c.body, c.status, c.type);
        // Each refusal has to be a JSON object that names its error. An HTML or empty body parses
        // to a discarded value and fails here.
        EXPECT_TRUE(answer.is_object() && answer.contains("error")) << answer.dump();
    }
    // A refused request must leave nothing behind: a rule half taken in would show in these lists
    // or spoil the sale that follows.
    EXPECT_TRUE(console.Get("/api/faults")["faults"].empty());
    EXPECT_TRUE(console.Get("/api/scenario")["rules"].empty());
    EXPECT_EQ(console.Sale(kCard), 100);
}

// Each open event stream keeps a console thread: past six the console says
// so, and the rest of the API is still served.
TEST(ConsoleApi, RefusesAStreamTooManyAndServesOn) {
    Console console;
    ASSERT_TRUE(console.Running()) << console.Output();
    // Exactly the number of streams the console allows, so the next request is the first one
    // refused. If that limit changes, this has to change with it.
    constexpr int kStreams = 6;
    std::atomic<int> open{0}, ended{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < kStreams; ++i) {
        readers.emplace_back([&] {
            httplib::Client client = console.Client();
            // The receiver runs once per chunk; the flag makes a stream count once, at its first
            // bytes, when it is surely open.
            bool counted = false;
            client.Get("/api/events", [&](const char* data, size_t length) {
                if (!counted) ++open;
                counted = true;
                // Left at the first transaction.
                return std::string(data, length).find("event: transaction") == std::string::npos;
            });
            // Reached only after Get has returned, that is, once the reader has left its stream.
            ++ended;
        });
    }
    for (int i = 0; i < 200 && open < kStreams; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The refusal below means something only when all six streams are open at that moment.
    ASSERT_EQ(open.load(), kStreams);
    const json refused = console.Get("/api/events", 503);
    EXPECT_EQ(refused["error"], "too many open event streams");
    EXPECT_TRUE(console.Get("/api/books").contains("bookings"));
    // This sale does two jobs: it shows that the host still answers, and its event lets all six
    // readers leave, without which the joins below would wait on.
    EXPECT_EQ(console.Sale(kCard), 100);
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(ended.load(), kStreams);
}

TEST(ConsoleApi, AsksForItsTokenOnEveryRequest) {
    Console console({"--console-token", "s3cret-token"});
    ASSERT_TRUE(console.Running()) << console.Output();
    struct TokenCase {
        const char* name;
        httplib::Headers headers;
        const char* query;
        int status;
    };
    // The wrong tokens are near misses. One differs in its last letter alone, the other has the
    // right token as its beginning, so a comparison that stops at the expected length would let it
    // in. The last three give the right token in each of the three places it may stand.
    const TokenCase cases[] = {
        {"none", {}, "", 401},
        {"wrong", {{"X-Console-Token", "s3cret-tokem"}}, "", 401},
        {"longer", {{"X-Console-Token", "s3cret-token2"}}, "", 401},
        {"header", {{"X-Console-Token", "s3cret-token"}}, "", 200},
        {"bearer", {{"Authorization", "Bearer s3cret-token"}}, "", 200},
        {"query", {}, "?token=s3cret-token", 200},
    };
    // The page itself and the event stream are asked for too, since they are served differently
    // from the JSON answers and could miss the check.
    for (const char* path : {"/", "/api/transactions", "/api/books", "/api/events"}) {
        for (const TokenCase& c : cases) {
            SCOPED_TRACE(std::string(path) + " with " + c.name);
            httplib::Client client = console.Client();
            // Stays 0 when no response arrives, which matches no expected status.
            int status = 0;
            // An event stream that was let in is left after its first bytes.
            client.Get((std::string(path) + c.query).c_str(), c.headers,
                       [&](const httplib::Response& res) {
                           // Runs when the headers are in and before the body, so the receiver
                           // below already knows the status: it reads a refusal to its end and
                           // leaves a 200 at once. Leaving makes Get report a cancelled request,
                           // so its result is not used.
                           status = res.status;
                           return true;
                       },
                       [&](const char*, size_t) { return status != 200; });
            EXPECT_EQ(status, c.status);
        }
    }
    httplib::Client client = console.Client();
    auto refused = client.Post("/api/faults", R"({"fault": "close"})", "application/json");
    ASSERT_TRUE(refused);
    // Without a token a change is refused as well as a read.
    EXPECT_EQ(refused->status, 401);
    // Approval shows that the refused fault was not switched on, and that sales need no console
    // token.
    EXPECT_EQ(console.Sale(kCard), 100);

    // Off loopback there is no console without a token.
    PoshostProcess open({"--console", "0.0.0.0:0", "--quiet"});
    EXPECT_FALSE(open.Running()) << open.Output();
}

}  // namespace
