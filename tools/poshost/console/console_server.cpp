/*
 * Runs the console's HTTP side: checks the address, binds the server and answers requests on its
 * threads until Stop. Start registers the routes before it binds, and launches the listening
 * thread last. A request first passes the pre-routing handler, which checks the token or, without
 * one, the Host and Origin, and then the form of the body. Its route's handler then works on the
 * feed, the books or the scenario held in ConsoleParts and answers through Reply or Refuse. Event
 * streams stay on their thread for as long as they are open, so they share a counter that limits
 * them and a flag by which Stop ends them.
 */
#include "tools/poshost/console/console_server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/sha.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <set>
#include <thread>

#include "tools/poshost/console/certification_api.h"
#include "tools/poshost/console/console_connections.h"
#include "tools/poshost/console/console_json.h"
#include "tools/poshost/console/console_page.h"

namespace poshost {
namespace {

using nlohmann::json;

// The largest request body the console reads (a scenario file is a few KiB).
constexpr std::size_t kBodyLimit = 64 * 1024;
// Threads that serve the console and connections that may wait for one;
// each open event stream keeps a thread, so streams beyond kMaxStreams are
// refused to leave threads for the rest.
constexpr std::size_t kConsoleThreads = 16;
constexpr std::size_t kQueuedConnections = 32;
// Must stay well below kConsoleThreads: 6 streams out of 16 threads leave 10 for ordinary
// requests.
constexpr int kMaxStreams = 6;
// An event stream sends a comment this often, to learn when its reader left.
constexpr int kHeartbeatMs = 5000;
// An event stream gathers the changes of this long into one write.
constexpr int kGatherMs = 100;
constexpr std::size_t kDefaultRows = 200;
// Bounds the feed list, both the records looked at and the rows returned, and also the records an
// event stream takes up in one write.
constexpr std::size_t kMaxRows = 2000;
// A page of the books, read with SQL's LIMIT: never more than kMaxBookRows.
constexpr std::size_t kMaxBookRows = 1000;
constexpr int kPointCards = 200;

// Faults that the console switches, by the names the page and the API use.
const char* const kSwitchableFaults[] = {"silence", "close",    "split",     "bad-lrc",
                                         "delay",   "truncate", "wrong-echo"};
// The names a fault switch accepts as "message", compared whole; anything else is refused before
// the rule is built.
const char* const kMessageNames[] = {
    "auth",        "sale",          "capture",      "return",       "reversal",
    "point-usage", "point-inquiry", "point-return", "point-void",   "point-reversal",
    "koi",         "vft-inquiry",   "vft-sale",     "vft-reversal", "vft-66"};

// Returns the 32 raw bytes, not hex. They may include zero bytes, so the string is built with an
// explicit length and must not be handled as a C string.
std::string Digest(const std::string& text) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

void Reply(httplib::Response& res, int status, const json& document) {
    res.status = status;
    res.set_content(JsonText(document), "application/json");
}

// Returns nothing, which lets a handler write "return Refuse(...)" to answer and leave in one
// statement.
void Refuse(httplib::Response& res, int status, const std::string& why) {
    Reply(res, status, {{"error", why}});
}

// Compares just the first 16 characters, the length of "application/json", so that a parameter
// such as "; charset=utf-8" may follow. A request without the header gives an empty text and
// fails.
bool IsJsonBody(const httplib::Request& req) {
    const std::string type = req.get_header_value("Content-Type");
    return type.compare(0, 16, "application/json") == 0;
}

// The body as a JSON object; false (and the reply made) when it is not one.
bool ReadObject(const httplib::Request& req, httplib::Response& res, json& body) {
    // The last argument turns exceptions off: broken JSON comes back as a discarded value, which
    // the next check catches together with arrays, numbers and other values that are not objects.
    body = json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
        Refuse(res, 400, "the body is not a JSON object");
        return false;
    }
    return true;
}

bool Among(const std::string& name, const char* const* names, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (name == names[i]) return true;
    return false;
}

// Never refuses: a limit that is missing, zero, not made of digits or longer than six digits falls
// back to the default, and a larger one is cut to kMaxRows. So "5000" gives 2000, while "abc" and
// "1234567" give 200. The length check also keeps stoul within range. The books route reads its
// limit more strictly.
std::size_t RowLimit(const httplib::Request& req) {
    if (!req.has_param("limit")) return kDefaultRows;
    const std::string text = req.get_param_value("limit");
    if (text.empty() || text.size() > 6 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return kDefaultRows;
    const std::size_t limit = std::stoul(text);
    return limit == 0 ? kDefaultRows : limit > kMaxRows ? kMaxRows : limit;
}

// Returns 0 for anything but 1 to 18 digits, so callers cannot tell "0" from bad input unless they
// look at the text themselves. Eighteen digits fit a signed 64-bit integer too, which the books
// route relies on when it casts.
uint64_t Number(const std::string& text) {
    if (text.empty() || text.size() > 18 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stoull(text);
}

// A fault switch of the API ({"fault", "times", "card", "message", "mid",
// "tid", "delay_ms"}) as an outcome rule; false with a reason.
bool FaultRule(const json& body, OutcomeRule& rule, std::string& error) {
    static const std::set<std::string> kFields = {"fault", "times", "card",    "message",
                                                  "mid",   "tid",   "delay_ms"};
    // Unknown fields are refused and not skipped: a misspelt "times" would otherwise switch on a
    // rule with a wider effect than was asked for.
    for (const auto& item : body.items()) {
        if (!kFields.count(item.key())) {
            error = "unknown field \"" + item.key() + "\"";
            return false;
        }
    }
    if (!body.contains("fault") || !body["fault"].is_string()) {
        error =
            "\"fault\" names the fault: silence, close, split, bad-lrc, delay, truncate or "
            "wrong-echo";
        return false;
    }
    const std::string fault = body["fault"].get<std::string>();
    if (!Among(fault, kSwitchableFaults, std::size(kSwitchableFaults))) {
        error = "unknown fault \"" + fault + "\"";
        return false;
    }
    // From here the request is rewritten into the scenario's rule format, so that ParseRule stays
    // the single place that turns JSON into a rule. A wrong echo is a flag of its own there, while
    // the other names go in as the fault.
    json object = json::object();
    if (fault == "wrong-echo")
        object["wrong_echo"] = true;
    else
        object["fault"] = fault;
    if (body.contains("times")) {
        const json& times = body["times"];
        // A value such as 3.0 is a floating-point number to the parser and is refused. When
        // "times" is absent the key is left out, and ParseRule settles what that means.
        if (!times.is_number_integer() || times.get<int64_t>() < 1 ||
            times.get<int64_t>() > 1000000) {
            error = "\"times\" is a whole number from 1 to 1000000";
            return false;
        }
        object["times"] = times;
    }
    if (body.contains("delay_ms")) {
        const json& delay = body["delay_ms"];
        if (!delay.is_number_integer() || delay.get<int64_t>() < 0 ||
            delay.get<int64_t>() > 600000) {
            error = "\"delay_ms\" is a whole number from 0 to 600000";
            return false;
        }
        object["delay_ms"] = delay;
    }
    json match = json::object();
    // These must be texts because a JSON number would lose leading zeros: a terminal "00012345"
    // would become 12345 and match something else. Up to 32 digits are accepted.
    for (const char* fact : {"card", "mid", "tid"}) {
        if (!body.contains(fact)) continue;
        const json& value = body[fact];
        if (!value.is_string() || value.get<std::string>().empty() ||
            value.get<std::string>().size() > 32 ||
            value.get<std::string>().find_first_not_of("0123456789") != std::string::npos) {
            error = std::string("\"") + fact + "\" is a number written as a text";
            return false;
        }
        match[fact] = value;
    }
    if (body.contains("message")) {
        const json& message = body["message"];
        if (!message.is_string() ||
            !Among(message.get<std::string>(), kMessageNames, std::size(kMessageNames))) {
            error = "unknown message name";
            return false;
        }
        match["message"] = message;
    }
    object["match"] = match;
    if (!ParseRule(object, rule, error)) return false;
    // Builds the label by which the rule is recognised later: a close fault with times 3 and
    // message sale reads "console: close x3 on sale". The card is masked because the label is kept
    // in the rule and shown beyond this request.
    std::string name = "console: " + fault;
    if (body.contains("times")) name += " x" + std::to_string(body["times"].get<int64_t>());
    if (body.contains("message")) name += " on " + body["message"].get<std::string>();
    if (body.contains("card")) name += " for " + MaskCardNumber(body["card"].get<std::string>());
    rule.outcome.rule = name;
    return true;
}

}  // namespace

// Recognises literal addresses and the one name "localhost"; no name is looked up, so another name
// counts as not loopback even if it resolves there. Start uses the answer to decide whether a
// token is required.
bool IsLoopbackAddress(const std::string& host) {
    if (host == "localhost") return true;
    in_addr v4{};
    if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

bool ParseConsoleAddress(const std::string& text, std::string& host, int& port,
                         std::string& error) {
    const auto colon = text.rfind(':');
    host = colon == std::string::npos ? "127.0.0.1" : text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    const std::string digits = colon == std::string::npos ? text : text.substr(colon + 1);
    // The order matters: stoi runs only once the text is known to be 1 to 5 digits, so it can
    // neither throw nor overflow. A text such as ":8090" is refused for its empty host.
    if (host.empty() || digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string::npos || std::stoi(digits) > 65535) {
        error = "the console address is [ADDR:]PORT: " + text;
        return false;
    }
    port = std::stoi(digits);
    return true;
}

// What the server, its handlers and the listening thread share. The handlers and the thread keep
// pointers to it, so it must outlive them; the destructor of ConsoleServer therefore stops
// everything first.
struct ConsoleServer::Impl {
    explicit Impl(const ConsoleParts& p) : parts(p) {}

    bool Authorised(const httplib::Request& req) const;
    // Host and Origin values that name this console on loopback.
    bool OwnHost(const std::string& value) const;
    bool OwnOrigin(const std::string& value) const;
    void Routes();

    ConsoleParts parts;
    ConsoleHttpServer server{ConnectionLimits{kConsoleThreads, kQueuedConnections}};
    std::thread thread;
    std::string host;
    // Holds the port asked for until the bind, then the real one. OwnHost compares against it, so
    // requests may be served only after it is final.
    int port = 0;
    std::string tokenDigest;  // SHA-256 of the token; empty: none is asked for
    // Written by the thread that calls Stop and read by the threads that serve event streams,
    // hence atomic.
    std::atomic<bool> stopping{false};
    std::atomic<int> streams{0};  // event streams open
};

// The port is part of the comparison: on port 8090 "localhost:8090" passes, while "localhost"
// alone or another port does not.
bool ConsoleServer::Impl::OwnHost(const std::string& value) const {
    const std::string suffix = ":" + std::to_string(port);
    for (const char* name : {"127.0.0.1", "localhost", "[::1]"})
        if (value == name + suffix) return true;
    return false;
}

// The prefix check comes first for a reason: it proves that the value has at least 7 characters,
// and substr(7) would throw on a shorter one. An Origin of "null" fails here as well.
bool ConsoleServer::Impl::OwnOrigin(const std::string& value) const {
    return value.compare(0, 7, "http://") == 0 && OwnHost(value.substr(7));
}

// Takes the token from the first place that offers one: a Bearer header, then X-Console-Token,
// then the query, which serves readers that cannot set headers, such as a browser's EventSource.
// The places are not tried in turn, so a wrong Bearer token is refused even if the query holds the
// right one.
bool ConsoleServer::Impl::Authorised(const httplib::Request& req) const {
    if (tokenDigest.empty()) return true;
    std::string presented;
    const std::string authorization = req.get_header_value("Authorization");
    if (authorization.compare(0, 7, "Bearer ") == 0)
        presented = authorization.substr(7);
    else if (req.has_header("X-Console-Token"))
        presented = req.get_header_value("X-Console-Token");
    else if (req.has_param("token"))
        presented = req.get_param_value("token");
    // Digests of equal length, compared in constant time: neither the
    // token's length nor its characters show in the time taken.
    const std::string digest = Digest(presented);
    return CRYPTO_memcmp(digest.data(), tokenDigest.data(), digest.size()) == 0;
}

// Called by Start before the server listens. The handlers capture this Impl and run on the pool's
// threads, several at a time, so anything they change here has to be atomic or guarded by its
// owner.
void ConsoleServer::Impl::Routes() {
    using httplib::Request;
    using httplib::Response;
    server.set_payload_max_length(kBodyLimit);
    server.set_read_timeout(5, 0);
    server.set_write_timeout(5, 0);

    // Runs before a route is chosen and before the body is read, so a request refused here costs
    // little. The response headers are set ahead of the checks so that refusals carry them too.
    server.set_pre_routing_handler([this](const Request& req, Response& res) {
        // Comes first because the head is complete by now; until this call the connection still
        // counts as one sending its headers and may be cut.
        ConsoleHttpServer::HeadArrived();
        // The page runs only its own script and talks only to its own host;
        // nothing is cached or sent on as a referrer (a token may be in the URL).
        res.set_header("Content-Security-Policy",
                       "default-src 'none'; script-src 'self'; style-src 'self'; "
                       "connect-src 'self'; img-src 'self' data:; frame-ancestors 'none'; "
                       "base-uri 'none'; form-action 'none'");
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Referrer-Policy", "no-referrer");
        res.set_header("Cache-Control", "no-store");
        if (!Authorised(req)) {
            Refuse(res, 401, "this console needs its token");
            return httplib::Server::HandlerResponse::Handled;
        }
        // Without a token only the console's own names reach it: a page of
        // another site whose name was pointed at loopback (DNS rebinding)
        // sends its own name, and a change from another page its origin.
        if (tokenDigest.empty()) {
            if (!OwnHost(req.get_header_value("Host"))) {
                Refuse(res, 403, "this console answers to 127.0.0.1, localhost or [::1] only");
                return httplib::Server::HandlerResponse::Handled;
            }
            // Reading methods are let through without this check, and so is a client that sends no
            // Origin, such as a command-line tool; only an Origin that is present and foreign
            // stops a change.
            if (req.method != "GET" && req.method != "HEAD" && req.has_header("Origin") &&
                !OwnOrigin(req.get_header_value("Origin"))) {
                Refuse(res, 403, "a change must come from the console's own page");
                return httplib::Server::HandlerResponse::Handled;
            }
        }
        // The body limit is checked against Content-Length: a body in chunks
        // has none, and is not read.
        if (req.has_header("Transfer-Encoding")) {
            Refuse(res, 411, "a body needs a Content-Length");
            return httplib::Server::HandlerResponse::Handled;
        }
        // A body that changes something must be JSON: another site's page
        // cannot send that to the console without the browser asking first.
        if ((req.method == "POST" || req.method == "PUT") && !IsJsonBody(req)) {
            Refuse(res, 415, "the body must be application/json");
            return httplib::Server::HandlerResponse::Handled;
        }
        // Unhandled hands the request on to the routes below; Handled ends it with the reply
        // already made.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Also runs for errors that a handler has answered itself. The check of the body keeps their
    // specific reason; only replies without text, such as an unknown path or an oversized body,
    // get a general one.
    server.set_error_handler([](const Request&, Response& res) {
        if (!res.body.empty()) return;
        const char* why = res.status == 404   ? "no such resource"
                          : res.status == 413 ? "the body is too large"
                          : res.status == 405 ? "method not allowed"
                                              : "bad request";
        Refuse(res, res.status, why);
    });
    // Sends a fixed text and drops the exception's own message, so that internal details do not
    // reach the client.
    server.set_exception_handler([](const Request&, Response& res, std::exception_ptr) {
        Refuse(res, 500, "the console failed on this request");
    });

    server.Get(R"(/|/console\.js|/console\.css|/certification\.js)", [](const Request& req,
                                                                        Response& res) {
        const PageFile* file = FindPageFile(req.path);
        if (!file) return Refuse(res, 404, "no such file");
        res.set_content(reinterpret_cast<const char*>(file->bytes), file->size, file->type);
    });

    // These routes share the server, so the pre-routing checks above and the error handlers cover
    // them as well.
    AddCertificationRoutes(server, parts.certification);

    server.Get("/api/transactions", [this](const Request& req, Response& res) {
        RecordFilter filter{req.get_param_value("kind"), req.get_param_value("card"),
                            req.get_param_value("result")};
        // Read before the rows on purpose. A transaction that changes in between is then newer
        // than this version, and a stream opened with it as "since" reports the change again; read
        // afterwards, the version could hide it.
        const uint64_t version = parts.feed.Version();
        json rows = json::array();
        for (const TransactionRecord& record : parts.feed.Newest(kMaxRows))
            if (filter.Passes(record)) rows.push_back(RecordJson(record, false));
        const std::size_t limit = RowLimit(req);
        // The limit applies after the filter, so that matches are found among up to kMaxRows
        // records and not just in the last few. Rows go from the front: 350 matches with a limit
        // of 200 lose the first 150.
        if (rows.size() > limit) rows.erase(rows.begin(), rows.end() - static_cast<long>(limit));
        Reply(res, 200, {{"transactions", rows}, {"version", version}});
    });

    server.Get(R"(/api/transactions/(\d+))", [this](const Request& req, Response& res) {
        TransactionRecord record;
        // An id of more than 18 digits matches the route but becomes 0 in Number.
        if (!parts.feed.Find(Number(req.matches[1]), record))
            return Refuse(res, 404, "no such transaction (the feed keeps the newest)");
        Reply(res, 200, RecordJson(record, true));
    });

    server.Get("/api/events", [this](const Request& req, Response& res) {
        // Without a starting point the stream reports only what changes from now on. An explicit
        // "since" wins over Last-Event-ID, the header that a browser sends by itself when it
        // reconnects.
        uint64_t since = parts.feed.Version();
        if (req.has_param("since"))
            since = Number(req.get_param_value("since"));
        else if (req.has_header("Last-Event-ID"))
            since = Number(req.get_header_value("Last-Event-ID"));
        // Counts first and checks afterwards, so that two requests arriving together cannot both
        // take the last place. With 6 open, the next one sees 7, takes its count back and is
        // refused.
        if (++streams > kMaxStreams) {
            --streams;
            return Refuse(res, 503, "too many open event streams");
        }
        // The library calls this again and again on the connection's thread until it returns
        // false. The lambda is mutable because since and greeted are this stream's own progress
        // between the calls.
        auto send = [this, since, greeted = false](size_t, httplib::DataSink& sink) mutable {
            if (stopping) return false;
            if (!greeted) {
                // At once, so that the reader knows the stream is open.
                greeted = true;
                const std::string hello = ": connected\n\n";
                return sink.write(hello.data(), hello.size());
            }
            // Blocks until the feed moves past since, or for kHeartbeatMs at most. The flag is
            // checked again right afterwards because Stop may have come during the wait.
            uint64_t now = parts.feed.WaitForChange(since, kHeartbeatMs);
            if (stopping) return false;
            // What else comes within a moment goes in the same write: a busy
            // host costs the stream a wake-up per gather, not per change.
            if (now > since) {
                std::this_thread::sleep_for(std::chrono::milliseconds(kGatherMs));
                now = parts.feed.Version();
            }
            std::string events;
            if (now > since) {
                for (const TransactionRecord& record : parts.feed.ChangedSince(since, kMaxRows)) {
                    // The id is the record's version, so that a reader who reconnects with it
                    // resumes after the last change received.
                    events += "id: " + std::to_string(record.version) +
                              "\nevent: transaction\ndata: " + JsonText(RecordJson(record, false)) +
                              "\n\n";
                    since = record.version;
                }
                // The maximum keeps since from moving back: if now was read as 45 but the records
                // already reached 47, it stays at 47 and those two are not sent again.
                since = std::max(since, now);
            }
            // A line that starts with a colon is a comment to an event reader and raises no event.
            // It still has to be written, since a failed write is how a departed reader is
            // noticed.
            if (events.empty()) events = ": still here\n\n";
            return sink.write(events.data(), events.size());
        };
        // The release callback is the counterpart of the increment above. It ignores whether the
        // stream ended well, because the place must become free either way; without it the console
        // would soon refuse every new stream.
        res.set_chunked_content_provider("text/event-stream", send, [this](bool) { --streams; });
    });

    server.Get("/api/books", [this](const Request& req, Response& res) {
        if (!parts.books) return Refuse(res, 404, "this host keeps no books");
        std::size_t limit = kDefaultRows;
        if (req.has_param("limit")) {
            limit = static_cast<std::size_t>(Number(req.get_param_value("limit")));
            // Number turns bad text into 0, so this range check also catches a limit that is no
            // number. Unlike the feed's list, a bad value is refused here and not replaced.
            if (limit < 1 || limit > kMaxBookRows)
                return Refuse(res, 400, "\"limit\" is a whole number from 1 to 1000");
        }
        int64_t after = 0;
        if (req.has_param("after")) {
            const std::string text = req.get_param_value("after");
            // Tells a real "0", the start of the books, from text that Number could not read,
            // which would otherwise restart the walk at the first page unnoticed.
            if (text != "0" && Number(text) == 0)
                return Refuse(res, 400, "\"after\" is the seq of a booking");
            after = static_cast<int64_t>(Number(text));
        }
        std::vector<BookedRow> rows;
        std::vector<CardBalance> cards;
        std::string error;
        // The second query runs only if the first succeeded, so error describes the one that
        // failed.
        if (!parts.books->BookingPage(after, static_cast<int>(limit), rows, error) ||
            !parts.books->PointBalances("", kPointCards, cards, error))
            return Refuse(res, 500, error);
        BookTotals stored;
        if (!parts.books->Totals(stored, error)) return Refuse(res, 500, error);
        res.status = 200;
        // The page is already text, so it goes out directly; Reply would need it as a document
        // again.
        res.set_content(BooksPageText(rows, limit, cards, stored, parts.feed, parts.plans),
                        "application/json");
    });

    server.Get("/api/faults", [this](const Request&, Response& res) {
        json kinds = json::array();
        for (const char* fault : kSwitchableFaults) kinds.push_back(fault);
        Reply(res, 200,
              {{"faults", RuleViewsJson(parts.scenario.RuntimeRules())}, {"kinds", kinds}});
    });
    server.Post("/api/faults", [this](const Request& req, Response& res) {
        json body;
        if (!ReadObject(req, res, body)) return;
        OutcomeRule rule;
        std::string error;
        if (!FaultRule(body, rule, error)) return Refuse(res, 400, error);
        // The id in the reply is the one that a DELETE on /api/faults/ID takes to remove this
        // rule.
        const int id = parts.scenario.AddRuntimeRule(std::move(rule));
        Reply(res, 201, {{"id", id}, {"faults", RuleViewsJson(parts.scenario.RuntimeRules())}});
    });
    server.Delete("/api/faults", [this](const Request&, Response& res) {
        // Also removes the rules added through /api/rules, since both routes put theirs into the
        // same run-time list. The scenario's own rules stay.
        parts.scenario.ClearRuntimeRules();
        Reply(res, 200, {{"faults", json::array()}});
    });
    server.Delete(R"(/api/faults/(\d+))", [this](const Request& req, Response& res) {
        const uint64_t id = Number(req.matches[1]);
        // The bound comes before the cast to int: a larger id would not fit and could turn into
        // the number of another rule.
        if (id > 1000000000 || !parts.scenario.RemoveRuntimeRule(static_cast<int>(id)))
            return Refuse(res, 404, "no such rule");
        Reply(res, 200, {{"faults", RuleViewsJson(parts.scenario.RuntimeRules())}});
    });

    // Any outcome rule of the scenario format, switched on at run time.
    server.Post("/api/rules", [this](const Request& req, Response& res) {
        json body;
        if (!ReadObject(req, res, body)) return;
        OutcomeRule rule;
        std::string error;
        if (!ParseRule(body, rule, error)) return Refuse(res, 400, error);
        // Set after ParseRule so that the rule can be recognised in the list; a name given in the
        // body is kept.
        if (!body.contains("name")) rule.outcome.rule = "console rule";
        const int id = parts.scenario.AddRuntimeRule(std::move(rule));
        Reply(res, 201, {{"id", id}, {"faults", RuleViewsJson(parts.scenario.RuntimeRules())}});
    });

    server.Get("/api/scenario", [this](const Request&, Response& res) {
        Reply(res, 200, {{"rules", RuleViewsJson(parts.scenario.Rules())}});
    });
    // Replaces the rules of the scenario itself, which are listed apart from the run-time rules
    // behind /api/faults.
    server.Post("/api/scenario", [this](const Request& req, Response& res) {
        json body;
        if (!ReadObject(req, res, body)) return;
        std::string error;
        if (!parts.scenario.ReplaceRules(body, error)) return Refuse(res, 400, error);
        Reply(res, 200, {{"rules", RuleViewsJson(parts.scenario.Rules())}});
    });
    server.Delete("/api/scenario", [this](const Request&, Response& res) {
        parts.scenario.ClearRules();
        Reply(res, 200, {{"rules", json::array()}});
    });

    server.Get("/api/test-cards", [this](const Request&, Response& res) {
        Reply(res, 200, TestCardsJson(parts.hostAddress));
    });
    server.Get("/api/stats", [this](const Request& req, Response& res) {
        int seconds = 300;
        if (req.has_param("seconds")) {
            const uint64_t asked = Number(req.get_param_value("seconds"));
            // A window outside 10 to 600 seconds, or one that is no number, silently keeps the
            // default of 300.
            if (asked >= 10 && asked <= 600) seconds = static_cast<int>(asked);
        }
        Reply(res, 200, StatsJson(parts.feed, seconds));
    });
}

ConsoleServer::ConsoleServer(const ConsoleParts& parts) : impl_(std::make_unique<Impl>(parts)) {}

// Needed even when the owner forgets to call Stop: destroying a std::thread that is still joinable
// ends the program.
ConsoleServer::~ConsoleServer() {
    Stop();
}

bool ConsoleServer::Start(const std::string& address, const std::string& token,
                          std::string& error) {
    Impl& s = *impl_;
    if (!ParseConsoleAddress(address, s.host, s.port, error)) return false;
    // Checked before anything is bound, so that a console reachable from other machines never
    // opens its port without a token.
    if (!IsLoopbackAddress(s.host) && token.empty()) {
        error = "a console on " + s.host +
                " (not loopback) needs a token: --console-token-file, POSHOST_CONSOLE_TOKEN "
                "or --console-token";
        return false;
    }
    // Only the digest is kept. It stays empty when no token is set, and that emptiness is what
    // switches the handlers over to the Host and Origin checks.
    if (!token.empty()) s.tokenDigest = Digest(token);
    s.Routes();
    // The HTTP library's default lets a second process bind a busy port
    // (SO_REUSEPORT), and the page would come from either host: the
    // console's port refuses as the terminals' port does.
    s.server.set_socket_options([](socket_t sock) {
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // Taken before the bind, because with port 0 the bind overwrites s.port, and on failure the
    // message would then name a port that nobody asked for.
    const std::string asked = BoundAddress();
    // Cleared so that an old error is not reported as the reason; if the bind fails without
    // setting errno, the message simply leaves the reason out.
    errno = 0;
    // Port 0 lets the system choose, and the chosen port is stored in s.port, where BoundAddress
    // and OwnHost read it.
    const bool bound = s.port == 0 ? (s.port = s.server.bind_to_any_port(s.host)) > 0
                                   : s.server.bind_to_port(s.host, s.port);
    if (!bound) {
        const int reason = errno;
        error = "cannot listen on " + asked + " for the console" +
                (reason != 0 ? std::string(": ") + std::strerror(reason) : std::string());
        return false;
    }
    s.server.SetBacklog(128);
    // Started last, when the port, the digest and the routes are final: the handlers read them
    // without a lock.
    s.thread = std::thread([&s] { s.server.listen_after_bind(); });
    return true;
}

// Puts an address that contains colons in brackets so that the port can be told apart: ::1 with
// port 8090 gives "[::1]:8090", a form that ParseConsoleAddress reads back.
std::string ConsoleServer::BoundAddress() const {
    const std::string& host = impl_->host;
    return (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" +
           std::to_string(impl_->port);
}

// Does nothing if the console was never started or has already been stopped, so the destructor may
// call it again.
void ConsoleServer::Stop() {
    Impl& s = *impl_;
    if (!s.thread.joinable()) return;
    // Raised before the feed is closed, so that a stream which returns from its wait finds the
    // flag set and ends instead of waiting again.
    s.stopping = true;
    s.parts.feed.Close();
    s.server.stop();
    s.server.CutAll();
    // Comes last because the listening thread returns only after its pool has finished;
    // connections still open would hold it up until their timeouts, which is why they are cut
    // first.
    s.thread.join();
}

}  // namespace poshost
