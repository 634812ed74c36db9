// poshost: the card-payment host simulator. See docs/poshost.md.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tools/poshost/books/book_store.h"
#include "tools/poshost/books/host_state.h"
#include "tools/poshost/certify/certification_run.h"
#include "tools/poshost/certify/evidence_pack.h"
#include "tools/poshost/certify/plan_reader.h"
#include "tools/poshost/console/console_server.h"
#include "tools/poshost/console/console_token.h"
#include "tools/poshost/rules/campaign_table.h"
#include "tools/poshost/rules/host_checks.h"
#include "tools/poshost/rules/plan_table.h"
#include "tools/poshost/rules/scenario.h"
#include "tools/poshost/server/host_log.h"
#include "tools/poshost/server/host_server.h"
#include "tools/poshost/server/host_simulator.h"
#include "tools/poshost/wire/envelope_keys.h"
#include "tools/poshost/wire/host_keys.h"
#include "tools/poshost/wire/secure_wipe.h"

namespace {

// Set by the signal handler, read by the watcher thread: a lock-free atomic
// serves both (a volatile flag would be a data race between the threads).
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);
void OnSignal(int) {
    stopRequested.store(true);
}

// Returns the exit status, so that main can report and leave in one statement, with its locals
// destroyed in the usual way.
int Fail(const std::string& text) {
    std::cerr << "poshost: " << text << '\n';
    return 2;
}

// "a, b, c", or with `last` before the last one: "a, b or c".
template <typename List, typename Name>
std::string Listed(const List& list, Name name, const char* last = ", ") {
    std::string text;
    for (std::size_t i = 0; i < list.size(); ++i)
        text += (i == 0 ? "" : i + 1 == list.size() ? last : ", ") + std::string(name(list[i]));
    return text;
}

std::string FaultKindNames() {
    return Listed(poshost::FaultKinds(), poshost::FaultName, " or ");
}

std::string MessageNameList() {
    return Listed(poshost::MessageNames(), [](const char* name) { return name; });
}

// Where the phrases were looked for, and the way to a key file: the example
// that an installation ships beside the program's folder, else the one of
// the source tree.
std::string MissingPhrasesText() {
    bool named = false;
    const std::string keyFile = poshost::ConfiguredKeyFile(named);
    std::string where = named ? "the key file named by POSCOMM_KEYFILE, " + keyFile
                              : "the key file beside the program, " + keyFile;
    where += std::ifstream(keyFile) ? " (no valid cipher_phrase_24 and cipher_phrase_12 lines)"
                                    : " (not found)";
    std::string example = "docs/poscomm.keys.example in the source tree";
    const std::string installed =
        poshost::ProgramFolder() + "../share/poscomm/poscomm.keys.example";
    if (std::ifstream(installed)) example = installed;
    return "the cipher phrases are not configured (a phrase of 24 and one of 12 characters).\n"
           "  looked in: the environment (POSCOMM_CIPHER_PHRASE_24, POSCOMM_CIPHER_PHRASE_12), "
           "then " +
           where +
           ".\n"
           "  an example key file with fake keys, for tests: " +
           example +
           "\n"
           "  start with POSCOMM_KEYFILE=PATH (or --keyfile PATH); posctl and the library read "
           "the same file";
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"poshost: a card-payment host on a TCP port, for tests and integration"};
    std::string listen = "127.0.0.1:0";
    std::vector<std::string> ownip, envelopeKeys;
    std::string keyfile, envelopeKeyFile, journal, database, scenarioFile, campaignFile, planFile,
        logFile;
    std::string fault = "none", faultOn;
    std::string console, consoleToken, consoleTokenFile;
    int faultTimes = -1;
    long long initialPoints = 50000;
    bool quiet = false, listTestCards = false;
    poshost::ServerTiming timing;

    app.add_option("--listen", listen, "HOST:PORT to listen on; port 0 picks a free one")
        ->capture_default_str();
    app.add_option("--ownip", ownip, "extra plain-mode key text to try (repeatable)")
        ->delimiter('\0');
    app.add_option("--envelope-key", envelopeKeys,
                   "MID=KEYTEXT: an envelope key text of a merchant (repeatable)")
        ->delimiter('\0');
    app.add_option("--envelope-key-file", envelopeKeyFile,
                   "file of MID=KEYTEXT lines (keeps the keys off the process list)");
    app.add_option("--keyfile", keyfile,
                   "key file (else POSCOMM_KEYFILE, the environment, "
                   "or poscomm.keys beside the program)");
    app.add_option("--db", database, "SQLite file of the books (in memory when not given)");
    app.add_option("--journal", journal,
                   "JSON-lines export of the books (imported once into empty books)");
    app.add_option("--scenario", scenarioFile, "JSON file of outcome rules");
    app.add_option("--campaigns", campaignFile,
                   "JSON campaign (KOI) table instead of the built-in");
    app.add_option("--plans", planFile, "JSON VFT plan table instead of the built-in");
    app.add_option("--fault", fault, "fault for every request: " + FaultKindNames())
        ->capture_default_str();
    app.add_option("--fault-on", faultOn,
                   "limit --fault to these messages (a|b|c): " + MessageNameList());
    app.add_option("--fault-times", faultTimes, "apply --fault to this many requests only");
    app.add_option("--delay-ms", timing.delayMs, "pause of the delay fault")->capture_default_str();
    app.add_option("--split-gap-ms", timing.splitGapMs, "pause between the two segments")
        ->capture_default_str();
    app.add_option("--silence-ms", timing.silenceMs, "longest hold of a silent connection")
        ->capture_default_str();
    app.add_option("--read-limit-ms", timing.readLimitMs, "time for a whole request to arrive")
        ->capture_default_str();
    app.add_option("--initial-points", initialPoints, "point balance of a card not seen before")
        ->capture_default_str();
    app.add_option("--log", logFile, "append the log to this file instead of standard error");
    app.add_flag("--quiet", quiet, "no log");
    std::string logFormat = "text";
    app.add_option("--log-format", logFormat, "text, or json: one JSON object a line")
        ->check(CLI::IsMember({"text", "json"}))
        ->capture_default_str();
    app.add_flag("--test-cards", listTestCards,
                 "list the documented test cards and test amounts and exit");
    app.add_option("--console", console,
                   "[ADDR:]PORT: serve the console (page and JSON API) there; loopback "
                   "unless an address is given");
    app.add_option("--console-token-file", consoleTokenFile,
                   "file (mode 600) whose first line is the token that every console request "
                   "must carry (needed off loopback; or POSHOST_CONSOLE_TOKEN)");
    app.add_option("--console-token", consoleToken,
                   "the console token on the command line, where others can read it; prefer "
                   "--console-token-file or POSHOST_CONSOLE_TOKEN");
    std::string certify, report, drive;
    double timeScale = 1.0;
    bool certifyEnvelope = false;
    app.add_option("--certify", certify,
                   "run a till certification: the built-in plan 'basic' or a plan file");
    app.add_option("--report", report, "folder of the certification's evidence pack");
    app.add_option("--drive", drive,
                   "command that plays the till: run by /bin/sh -c for each step, with the "
                   "step's CERT_ variables (without it the run is guided)");
    app.add_option("--certify-time-scale", timeScale,
                   "multiply every wait and limit of the plan (0.01 to 10)")
        ->check(CLI::Range(0.01, 10.0))
        ->capture_default_str();
    app.add_flag("--certify-envelope", certifyEnvelope,
                 "the till runs in the secure envelope (the enveloped cases run)");
    app.set_version_flag("--version", "poshost " POSCOMM_VERSION_STRING);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForVersion& version) {
        return app.exit(version);
    } catch (const CLI::ParseError& error) {
        app.exit(error);
        return 2;  // a bad option, as every other refusal to start
    }
    if (certify.empty() && (!report.empty() || !drive.empty()))
        return Fail("--report and --drive need --certify");
    if (!certify.empty() && report.empty()) return Fail("--certify needs --report DIR");
    poshost::CertificationPlan plan;
    if (!certify.empty()) {
        std::string planError;
        if (!poshost::LoadPlan(certify, plan, planError)) return Fail(planError);
    }

    if (listTestCards) {
        // Published test numbers, not cards of anyone.
        for (const poshost::TestCard& card : poshost::TestCards())
            std::printf("%s  %-6lld  %s\n", card.number, static_cast<long long>(card.points),
                        card.purpose);
        std::string messages = poshost::TestAmountMessages();
        std::replace(messages.begin(), messages.end(), '|', ' ');
        std::printf("\ntest amounts, in minor units (5100 is 51.00 TL), for %s:\n",
                    messages.c_str());
        for (const poshost::TestAmount& amount : poshost::TestAmounts())
            std::printf("%-6s  %s\n", amount.amount, amount.purpose);
        std::printf("\nthe test cards' CVV2 is %s; the expiry is YYMM, year first (3012)\n",
                    poshost::kTestCardCvc);
        return 0;
    }

    poshost::Fault flagFault = poshost::Fault::None;
    if (!poshost::ParseFault(fault, flagFault))
        return Fail("unknown fault " + fault + "; the kinds: none, " +
                    Listed(poshost::FaultKinds(), poshost::FaultName));

    if (!keyfile.empty()) ::setenv("POSCOMM_KEYFILE", keyfile.c_str(), 1);
    const poshost::HostKeys& hostKeys = poshost::ConfiguredHostKeys();
    if (!hostKeys.HasPhrases()) return Fail(MissingPhrasesText());

    poshost::HostLog log;
    log.SetQuiet(quiet);
    log.SetJsonLines(logFormat == "json");
    if (!logFile.empty() && !log.OpenFile(logFile)) return Fail("cannot write the log " + logFile);
    if (hostKeys.envelopeDefaultKey[0] == '\0')
        log.Write("no default envelope key configured: envelopes need --envelope-key");

    std::string error;
    poshost::KeyConfig keys;
    keys.ownipKeys = ownip;
    for (const std::string& entry : envelopeKeys)
        if (!poshost::AddEnvelopeKey(entry, keys, error)) return Fail(error);
    if (!envelopeKeyFile.empty() && !poshost::LoadEnvelopeKeyFile(envelopeKeyFile, keys, error))
        return Fail(error);

    poshost::Scenario scenario;
    if (!scenarioFile.empty() && !scenario.LoadFile(scenarioFile, error)) return Fail(error);
    if (flagFault != poshost::Fault::None) {
        poshost::OutcomeRule rule;
        if (!faultOn.empty()) rule.match["message"] = faultOn;
        rule.outcome.fault = flagFault;
        rule.outcome.rule = "--fault " + fault;
        rule.times = faultTimes;
        scenario.AddRule(rule);
    }
    poshost::CampaignTable campaigns;
    if (!campaignFile.empty() && !campaigns.LoadFile(campaignFile, error)) return Fail(error);
    poshost::PlanTable plans;
    if (!planFile.empty() && !plans.LoadFile(planFile, error)) return Fail(error);
    // The simulator seeds the test cards' balances, which the journal's
    // point bookings then change.
    poshost::HostState state(initialPoints);
    poshost::HostSimulator simulator(state, scenario, campaigns, plans);
    // A write beyond the file size limit fails with an error that the books
    // report, instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    poshost::BookStore books(&log);
    if (!books.Open(database, error)) return Fail(error);
    if (!journal.empty() && !books.AttachJournal(journal, error)) return Fail(error);
    if (!state.Load(books, error)) return Fail(error);
    state.SkipKeysPast(books.SkippedKeySequence());
    if (!database.empty() || !journal.empty()) {
        poshost::BookTotals read;
        if (!books.Totals(read, error)) return Fail(error);
        log.Write("books read back from " +
                  (database.empty() ? "the journal " + journal : database) + ": requests=" +
                  std::to_string(read.requests) + " bookings=" + std::to_string(read.bookings) +
                  " reversals=" + std::to_string(read.reversals));
    }
    books.OnFailure([&state, &books] { return state.Rebuild(books); });
    books.Start();
    simulator.SetBooks(&books);
    poshost::HostServer server(simulator, keys, timing, log);
    server.SetBooks(&books);
    if (!server.Listen(listen, error)) return Fail(error);
    poshost::TransactionFeed feed;
    // A certification judges what the host saw: the feed is always on then.
    std::unique_ptr<poshost::CertificationRun> certification;
    if (!certify.empty()) {
        poshost::CertificationSettings settings;
        settings.planSource = certify;
        settings.drive = drive;
        settings.console = !console.empty() && drive.empty();
        settings.envelope = certifyEnvelope;
        settings.timeScale = timeScale;
        settings.hostAddress = server.BoundAddress();
        const auto colon = settings.hostAddress.rfind(':');
        settings.hostName = settings.hostAddress.substr(0, colon);
        settings.hostPort = settings.hostAddress.substr(colon + 1);
        certification = std::make_unique<poshost::CertificationRun>(plan, settings, scenario, feed);
        server.SetFeed(&feed);
    }
    std::unique_ptr<poshost::ConsoleServer> consoleServer;
    if (!console.empty()) {
        std::string token;
        if (!poshost::ChooseConsoleToken(consoleToken, consoleTokenFile, token, error))
            return Fail(error);
        consoleServer = std::make_unique<poshost::ConsoleServer>(poshost::ConsoleParts{
            feed, state, scenario, plans, server.BoundAddress(), &books, certification.get()});
        const bool started = consoleServer->Start(console, token, error);
        poshost::SecureWipe(&token[0], token.size());
        if (!started) return Fail(error);
        server.SetFeed(&feed);
    }

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);
    std::printf("listening on %s\n", server.BoundAddress().c_str());
    if (consoleServer)
        std::printf("console on http://%s/\n", consoleServer->BoundAddress().c_str());
    std::fflush(stdout);

    log.Write("started: poshost " POSCOMM_VERSION_STRING " listening=" + server.BoundAddress() +
              " rules=" + std::to_string(scenario.Rules().size()));
    std::atomic<bool> certified{false};
    std::thread watcher([&server, &log, &certification, &certified] {
        while (!stopRequested && !certified)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (stopRequested) {
            log.Write("stopping: signal received");
            if (certification) certification->Stop();
        }
        server.Stop();
    });
    // The pack is written as soon as the run ends. A run guided from the
    // console then keeps serving its verdicts until a signal; any other run
    // ends poshost.
    int status = 0;
    bool packWritten = true;
    std::thread certifier;
    if (certification)
        certifier = std::thread([&] {
            status = certification->Run();
            std::string packError;
            packWritten = poshost::WriteEvidencePack(*certification, report, packError);
            if (packWritten)
                std::cerr << "certification: " << (status == 0 ? "passed" : "not passed")
                          << "; evidence in " << report << "\n";
            else
                std::cerr << "poshost: " << packError << "\n";
            if (!certification->Settings().console) certified = true;
        });
    server.Run();
    if (certifier.joinable()) certifier.join();
    watcher.join();
    log.Write("stopped");
    if (consoleServer) consoleServer->Stop();
    if (!packWritten) return 2;
    return status;
}
