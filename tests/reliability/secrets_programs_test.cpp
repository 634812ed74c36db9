// The programs keep card data and keys to themselves: whatever posctl prints
// (text or JSON, approvals, declines, refusals of its own) and whatever the
// host simulator writes to its log and journal holds no full card number, no
// CVV2, no key phrase and no key text; the host shows cards masked. So does
// the library's trace, whose lines for a sale, a refused connection, a
// silent host and a failed check are shown here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "poscomm/net/exchange_timing.h"
#include "posctl/program_run.h"
#include "reliability/secret_search.h"
#include "support/stand_in_host.h"

namespace {

using poscomm_test::HoldsNumber;
using poscomm_test::Joined;
using poscomm_test::LinesWithoutHeads;
using posctl_test::ProgramRun;
using posctl_test::RunningProgram;
using posctl_test::RunProgram;

constexpr char kCard[] = "5555666677778884";          // approved by the simulator (Luhn-valid)
constexpr char kDeclinedCard[] = "4938410000000059";  // 05 DO NOT HONOUR
constexpr char kCampaignCard[] = "4938410000003004";  // three KOI campaigns
constexpr char kMaskedCard[] = "5555********8884";
constexpr char kRefusedCard[] = "55556666777788x8";  // refused, but still card data
constexpr char kCvc[] = "918";
// posctl draws a random request number otherwise, which now and then is the CVV2's digits.
constexpr char kReqno[] = "001";

std::string RandomText(size_t length, const char* alphabet) {
    std::random_device entropy;
    const std::string letters = alphabet;
    std::uniform_int_distribution<size_t> draw(0, letters.size() - 1);
    std::string text;
    while (text.size() < length) text += letters[draw(entropy)];
    return text;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// The host's own values that differ from run to run, without their texts:
// the journal's time stamps (whose milliseconds spell the CVV2's three digits
// once in a thousand), the card token (a keyed digest in hex) and the
// six-character authorisation code. None is card data or a key.
std::string WithoutHostVariables(const std::string& text) {
    static const std::regex variables("(\"(at|token|authcode)\":\"|authcode=)[^\" ]*");
    return std::regex_replace(text, variables, "$1");
}

class ProgramSecrets : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        phrase24 = RandomText(24, letters);
        phrase12 = RandomText(12, letters);
        for (int i = 0; i < 8; ++i) defaultKey += (i ? "," : "") + RandomText(2, "0123456789");
        for (int i = 0; i < 8; ++i) merchantKey += (i ? "," : "") + RandomText(2, "0123456789");
        char folder[] = "/tmp/poscomm-programs-XXXXXX";
        dir = mkdtemp(folder);
        std::ofstream(dir + "/envelope.keys") << "1234567890=" << merchantKey << "\n";
        env = {"POSCOMM_CIPHER_PHRASE_24=" + phrase24, "POSCOMM_CIPHER_PHRASE_12=" + phrase12,
               "POSCOMM_ENVELOPE_DEFAULT_KEY=" + defaultKey};
        host = std::make_unique<RunningProgram>(
            POSHOST_PATH,
            std::vector<std::string>{"--listen", "127.0.0.1:0", "--log", dir + "/host.log",
                                     "--journal", dir + "/host.journal", "--envelope-key-file",
                                     dir + "/envelope.keys"},
            env);
        const std::string line = host->ReadLine();
        const std::string prefix = "listening on 127.0.0.1:";
        if (line.compare(0, prefix.size(), prefix) == 0) port = line.substr(prefix.size());
    }
    static void TearDownTestSuite() {
        host.reset();
        for (const char* name : {"/host.log", "/host.journal", "/envelope.keys", "/posctl.trace"})
            unlink((dir + name).c_str());
        rmdir(dir.c_str());
    }

    void SetUp() override { ASSERT_FALSE(port.empty()) << "poshost did not start"; }

    // posctl with the trace on (the trace file, unless the caller's extra
    // settings name another).
    static ProgramRun Posctl(std::vector<std::string> args, const std::string& ownip = "127.0.0.1",
                             const std::vector<std::string>& settings = {},
                             const std::string& hostPort = port) {
        std::vector<std::string> e = env;
        bool traced = false;
        for (const std::string& s : settings) {
            e.push_back(s);
            traced = traced || s.compare(0, 14, "POSCOMM_TRACE=") == 0;
        }
        if (!traced) e.push_back("POSCOMM_TRACE=" + dir + "/posctl.trace");
        for (const std::string& v :
             {std::string("POSCTL_HOST=127.0.0.1"), "POSCTL_PORT=" + hostPort,
              std::string("POSCTL_MID=1234567890"), std::string("POSCTL_TID=12345678"),
              "POSCTL_OWNIP=" + ownip})
            e.push_back(v);
        return RunProgram(POSCTL_PATH, args, e);
    }

    // What no output may hold: card numbers in full, the CVV2 as a number of
    // its own, and every key.
    static void ExpectNoSecrets(const std::string& text, const std::string& where) {
        for (const char* card : {kCard, kDeclinedCard, kCampaignCard, kRefusedCard})
            EXPECT_EQ(text.find(card), std::string::npos) << where << " shows a card number";
        EXPECT_FALSE(HoldsNumber(text, kCvc)) << where << " shows the CVV2";
        for (const std::string& key : {phrase24, phrase12, defaultKey, merchantKey})
            EXPECT_EQ(text.find(key), std::string::npos) << where << " shows a key";
    }

    static std::unique_ptr<RunningProgram> host;
    static std::vector<std::string> env;
    static std::string phrase24, phrase12, defaultKey, merchantKey, dir, port;
};

std::unique_ptr<RunningProgram> ProgramSecrets::host;
std::vector<std::string> ProgramSecrets::env;
std::string ProgramSecrets::phrase24, ProgramSecrets::phrase12, ProgramSecrets::defaultKey,
    ProgramSecrets::merchantKey, ProgramSecrets::dir, ProgramSecrets::port;

template <typename... More>
std::vector<std::string> With(std::vector<std::string> args, More... more) {
    for (const char* m : {more...}) args.push_back(m);
    return args;
}

std::vector<std::string> Card(const char* command, const char* card, const char* amount) {
    std::vector<std::string> args = {command, "--ccno", card,       "--expdate", "3012",
                                     "--cvc", kCvc,     "--amount", amount};
    // The VFT flows draw a four-digit number of their own, which cannot stand as the CVV2.
    if (std::string(command).compare(0, 3, "vft") != 0)
        args.insert(args.end(), {"--reqno", kReqno});
    return args;
}

TEST_F(ProgramSecrets, PosctlAndTheHostShowNoCardDataOrKeys) {
    struct Run {
        const char* what;
        std::vector<std::string> args;
        bool enveloped;
        int status;  // 0 approved, 1 declined, 2 refused by the checks
    };
    std::vector<Run> runs = {
        {"sale", Card("sale", kCard, "1500"), false, 0},
        {"sale as JSON", With(Card("sale", kCard, "1500"), "--json"), false, 0},
        {"enveloped sale", Card("sale", kCard, "1600"), true, 0},
        {"enveloped sale as JSON", With(Card("sale", kCard, "1700"), "--json"), true, 0},
        {"declined sale", Card("sale", kDeclinedCard, "1500"), false, 1},
        {"authorisation", Card("auth", kCard, "2500"), false, 0},
        {"refused card text", Card("sale", kRefusedCard, "1500"), false, 2},
        {"refused CVV2",
         {"sale", "--ccno", kCard, "--expdate", "3012", "--cvc", "9180", "--amount", "1", "--reqno",
          kReqno},
         false,
         2},
        {"point usage",
         {"point-usage", "--ccno", kCard, "--expdate", "3012", "--amount", "100", "--reqno",
          kReqno},
         false,
         0},
        {"KOI inquiry", {"koi-inquiry", "--ccno", kCampaignCard}, false, 0},
        {"VFT inquiry",
         {"vft-inquiry", "--ccno", kCard, "--amount", "120000", "--vftcode", "VF06", "--instnumber",
          "3"},
         false,
         0},
        {"VFT sale",
         With(Card("vft-sale", kCard, "120000"), "--vftcode", "VF06", "--instnumber", "3"), false,
         0},
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(r.what);
        const ProgramRun run = Posctl(r.args, r.enveloped ? merchantKey : "127.0.0.1");
        EXPECT_EQ(run.status, r.status) << run.out << run.err;
        ExpectNoSecrets(run.out + run.err, std::string("posctl ") + r.what);
    }
    host.reset();  // the log and the journal are complete once the host has stopped

    const std::string log = ReadFile(dir + "/host.log");
    const std::string journal = ReadFile(dir + "/host.journal");
    EXPECT_NE(log.find(kMaskedCard), std::string::npos) << "the host log shows cards masked:\n"
                                                        << log;
    ExpectNoSecrets(WithoutHostVariables(Joined(LinesWithoutHeads(log, 1))), "the host log");
    ExpectNoSecrets(WithoutHostVariables(journal), "the host journal");

    const std::string trace = Joined(LinesWithoutHeads(ReadFile(dir + "/posctl.trace"), 2));
    EXPECT_NE(trace.find(std::string("card ") + kMaskedCard), std::string::npos)
        << "the trace shows cards masked:\n"
        << trace;
    EXPECT_NE(trace.find("mode envelope"), std::string::npos) << trace;
    ExpectNoSecrets(trace, "the library's trace");
}

// The milliseconds in a trace line's "after N ms".
long MsAfter(const std::string& line) {
    return std::stol(line.substr(line.rfind("after ") + 6));
}

// Each run's trace, line by line, without time stamps: the configuration's
// lines, then the call's steps.
TEST_F(ProgramSecrets, TheTraceShowsEachStepOfACall) {
    // A host of its own: the test above stops the suite's host to read its log.
    RunningProgram ownHost(POSHOST_PATH, {"--listen", "127.0.0.1:0", "--quiet"}, env);
    const std::string listening = ownHost.ReadLine();
    const std::string ownPort = listening.substr(listening.rfind(':') + 1);
    ASSERT_FALSE(ownPort.empty()) << listening;
    poscomm_test::StandInHost silent(poscomm_test::StandInHost::NeverAccepts::Full);
    ASSERT_TRUE(silent.Silent()) << "the accept queue did not fill";
    const std::string refusing = poscomm_test::RefusingPort();
    const std::string config = "configuration: ";
    const std::string call = "Qel_CCExTransaction_KOI: ";
    const std::string start = call + R"(start: card transaction, trancode 5, card 5555\*{8}8884, )";
    const std::string keys =
        config + "cipher_phrase_24 set, cipher_phrase_12 set, envelope_default_key set";
    const std::string kernels = config + R"(cipher kernels (portable|sse2|avx2|avx512))";
    struct Case {
        const char* what;
        std::vector<std::string> settings;
        std::string hostPort;
        const char* cvc;
        int status;
        std::vector<std::string> lines;  // patterns, one a line
    } cases[] = {
        {"an approved sale",
         {},
         ownPort,
         kCvc,
         0,
         {config + R"(key file .*poscomm\.keys \(not read\))", keys,
          config + "connect limit 20000 ms, 3 attempts, pause 2000 ms, send wait 10 ms, answer "
                   "limit 60000 ms",
          kernels, start + "host 127\\.0\\.0\\.1 port " + ownPort, call + "mode plain",
          call + R"(connect attempt 1 of 3: connected after \d+ ms)",
          call + R"(sent 1056 of 1056 bytes in \d+ ms)", call + R"(received 1056 bytes in \d+ ms)",
          call + "frame check: the LRC holds",
          call + R"(result 100 after \d+ ms: ApprovedCode 1, ResponseCode -)"}},
        {"a refused connection",
         {"POSCOMM_CONNECT_PAUSE_MS=50"},
         refusing,
         kCvc,
         2,
         {config + ".*", keys,
          config + "connect limit 20000 ms, 3 attempts, pause 50 ms, send wait 10 ms, answer "
                   "limit 60000 ms",
          kernels, start + ".*", call + "mode plain",
          call + R"(connect attempt 1 of 3: refused after \d+ ms \(error \d+: .*\))",
          call + R"(connect attempt 2 of 3: refused after \d+ ms \(error \d+: .*\))",
          call + R"(connect attempt 3 of 3: refused after \d+ ms \(error \d+: .*\))",
          call + R"(result 113 after \d+ ms)"}},
        {"a silent host",
         {"POSCOMM_CONNECT_TIMEOUT_MS=200", "POSCOMM_CONNECT_ATTEMPTS=2",
          "POSCOMM_CONNECT_PAUSE_MS=50"},
         silent.Port(),
         kCvc,
         2,
         {config + ".*", keys,
          config + "connect limit 200 ms, 2 attempts, pause 50 ms, send wait 10 ms, answer "
                   "limit 60000 ms",
          kernels, start + ".*", call + "mode plain",
          call + R"(connect attempt 1 of 2: timed out after \d+ ms)",
          call + R"(connect attempt 2 of 2: timed out after \d+ ms)",
          call + R"(result 113 after \d+ ms)"}},
        {"a failed check, and a setting ignored",
         {"POSCOMM_SEND_TIMEOUT_MS=10ms"},
         ownPort,
         "98",
         2,
         {config + ".*", keys, config + ".*", kernels,
          config + "POSCOMM_SEND_TIMEOUT_MS ignored: not a whole number from 1 to 600000; send "
                   "wait: default 10 kept",
          start + ".*", call + "mode plain", call + "input check failed: 139 cvc; nothing sent",
          call + R"(result 139 after \d+ ms)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir + "/case.trace";
        std::vector<std::string> settings = c.settings;
        settings.push_back("POSCOMM_TRACE=" + path);
        const ProgramRun run = Posctl({"sale", "--ccno", kCard, "--expdate", "3012", "--cvc", c.cvc,
                                       "--amount", "1500", "--reqno", kReqno},
                                      "127.0.0.1", settings, c.hostPort);
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        const std::string trace = ReadFile(path);
        unlink(path.c_str());
        const std::vector<std::string> lines = LinesWithoutHeads(trace, 2);
        ASSERT_EQ(lines.size(), c.lines.size()) << trace;
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_TRUE(std::regex_match(lines[i], std::regex(c.lines[i])))
                << "line " << i + 1 << ": " << lines[i] << "\nwanted: " << c.lines[i];
        ExpectNoSecrets(Joined(lines), c.what);
        if (c.hostPort == silent.Port()) {
            // The call's own times (posctl itself may look at the host
            // afterwards). Each attempt waits out the 200 ms limit and no
            // more than the 20000 ms that it would wait if the setting had
            // not reached it: how long after its limit a busy machine lets
            // the call run again is the machine's, not the library's.
            const long defaultLimitMs = poscomm::ExchangeTiming{}.connectLimitMs;
            for (const std::string& line : lines) {
                if (line.find("timed out after ") == std::string::npos) continue;
                const long ms = MsAfter(line);
                EXPECT_GE(ms, 200) << line;
                EXPECT_LT(ms, defaultLimitMs) << line;
            }
            EXPECT_GE(MsAfter(lines.back()), 2 * (200 + 50)) << "a pause follows each attempt";
            EXPECT_LT(MsAfter(lines.back()), defaultLimitMs);
        }
    }
}

}  // namespace
