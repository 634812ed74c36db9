// posctl as its users meet it: its exit status and messages for bad
// arguments, the library's own checks reported in words, the masking of card
// numbers, and (with the host simulator) the answers of real transactions.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "posctl/program_run.h"
#include "tools/posctl/answer_output.h"
#include "tools/posctl/card_mask.h"
#include "tools/posctl/input_rules.h"
#ifdef POSHOST_PATH
#include "tools/poshost/wire/frame_cipher.h"
#include "tools/poshost/wire/frame_keys.h"
#endif

namespace {

using json = nlohmann::ordered_json;
using posctl_test::ProgramRun;
using posctl_test::RunningProgram;
using posctl_test::RunProgram;

// Runs posctl as a child process and compares its exit status, standard output and standard error
// with what a user should see; a few tests call its masking, exit status and output functions
// directly. With joins argument and environment lists, and Posctl starts one run from them. The
// first groups need no host: bad arguments must fail on standard error, inputs refused by the
// library are reported on standard output, and connection tests count on port 1 refusing. When
// POSHOST_PATH is defined, the PosctlAgainstHost fixture starts one simulator for its whole suite
// and gives both sides the same random keys. Its tests feed references from one answer into the
// next command, and HttpPeer plays a server that is not a host.
const std::string kCard = "4543210000000008";

// The least that lets a command get past the check for missing settings. It holds no cipher
// phrases, so a test that should get as far as connecting has to add them, and port 1 is expected
// to refuse the connection.
const std::vector<std::string> kTerminal = {"POSCTL_PORT=1", "POSCTL_MID=1234567890",
                                            "POSCTL_TID=12345678"};

// Appends more behind base. base is taken by value, so shared lists such as kTerminal stay
// unchanged. The order matters to callers: arguments keep their places on the command line, and in
// an environment list an entry meant to win over another of the same name goes into base, in
// front.
std::vector<std::string> With(std::vector<std::string> base, const std::vector<std::string>& more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

// Both lists are passed on as they are, so a case that tests a missing setting simply leaves it
// out of env.
ProgramRun Posctl(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    return RunProgram(POSCTL_PATH, args, env);
}

// posctl names an export that the library under test does not offer yet.
bool LacksExport(const ProgramRun& run) {
    // Recognises the case by a fixed part of the message on standard error. RunJson asks this
    // before it reads the output, so that the failure shows the message instead of a JSON error.
    return run.err.find("the loaded poscomm library has no") != std::string::npos;
}

// ---------------------------------------------------------------------------
// Pure rules

TEST(PosctlCardMask, ShowsFirstAndLastFourOnly) {
    // The boundary lies between 11 and 12 digits: 12 less the eight shown leaves four stars, while
    // 11 would leave three, so the whole number is hidden. The stars keep the length: 16 digits
    // give 8 stars and 19 give 11.
    struct Case {
        std::string ccno, shown;
    } cases[] = {
        {"4543210000000008", "4543********0008"},
        {"4543210000000000123", "4543***********0123"},
        {"123456789012", "1234****9012"},
        {"12345678901", "***********"},  // too short to hide four
        {"", ""},
    };
    // The failing number can be printed in full here because these are made-up inputs of the table
    // above.
    for (const Case& c : cases) EXPECT_EQ(posctl::MaskCardNumber(c.ccno), c.shown) << c.ccno;
}

// The result code is looked at first and the approval code counts only with 100. The pair 0 and
// "1" shows this: it ends with 2 although the code alone would read as approved.
TEST(PosctlExitStatus, ApprovedDeclinedOrOther) {
    struct Case {
        int result;
        std::string approvedCode;
        int status;
    } cases[] = {
        {100, "1", 0}, {100, "2", 0},  // approved, approved with a message
        {100, "0", 1}, {100, "", 1},   // declined; a host error answer
        {113, "0", 2}, {131, "", 2},  {0, "1", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(posctl::ExitStatus(c.result, c.approvedCode), c.status)
            << c.result << " " << c.approvedCode;
}

// A host text with the frame's control bytes or a terminal escape is shown
// escaped, as text and as JSON; never a raw control byte.
TEST(PosctlAnswerOutput, NeverPrintsAControlByte) {
    posctl::Answer answer;
    answer.transaction = "sale";
    answer.result = 100;
    // The letter U directly behind \x03 ends the hex escape, as it is not a hex digit; a letter
    // from A to F there would become part of the escape and change the byte under test.
    answer.fields = {{"ApprovedCode", "0"},
                     {"ResponseCode", "0077"},
                     {"ResponseText", "HOST IS CLOSED FOR THE DAY\x03U\x1b[2J\r"}};
    answer.hasMessages = true;
    // The literal is split after \x07 because B and E are hex digits: written in one piece, the
    // compiler would read them as part of the escape. The adjacent literals are joined again into
    // one message.
    answer.messages = {
        "LINE\x07"
        "BELL",
        "", "", ""};
    const std::string text = posctl::AnswerText(answer);
    // A control byte is shown as a backslash, x and two upper-case hex digits, so 0x1b turns into
    // \x1B. The printable [2J behind it stays, harmless without the escape byte in front.
    EXPECT_NE(text.find("HOST IS CLOSED FOR THE DAY\\x03U\\x1B[2J\\x0D"), std::string::npos)
        << text;
    EXPECT_NE(text.find("LINE\\x07BELL"), std::string::npos) << text;
    // Goes through both output forms byte by byte. The line feed is allowed because it separates
    // the lines of the output. The cast matters where char is signed: a byte from 0x80 up would be
    // negative and would wrongly fail the comparison with 0x20.
    for (const std::string& shown : {text, posctl::AnswerJsonText(answer)})
        for (char c : shown)
            EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << static_cast<int>(c);
}

// ---------------------------------------------------------------------------
// Bad arguments: exit status 2, a message that names the problem, and never
// a card number or CVV2 echoed back.

struct BadArguments {
    // Names the case in failure messages, since the arguments themselves may hold a card number.
    const char* name;
    std::vector<std::string> args;
    // The complete settings for the run, not additions to kTerminal; the cases about missing
    // settings pass a shorter or an empty list.
    std::vector<std::string> env;
    // A part of the expected text on standard error, not necessarily the whole. Cases that end in
    // a line feed also pin the end of the line.
    const char* message;
};

// The common check of a refusal: status 2, the message on standard error, nothing on standard
// output, and neither the card number nor the CVV2 on either stream. A case that wants its leak
// check to count has to use kCard and 987, because other numbers are not searched for.
void ExpectRefused(const BadArguments& c) {
    ProgramRun run = Posctl(c.args, c.env);
    EXPECT_EQ(run.status, 2) << c.name;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
    EXPECT_EQ(run.out, "") << c.name;
    for (const std::string* text : {&run.out, &run.err}) {
        EXPECT_EQ(text->find(kCard), std::string::npos) << c.name;
        EXPECT_EQ(text->find("987"), std::string::npos) << c.name;  // the CVV2 below
    }
}

TEST(PosctlArguments, BadArgumentsAreRefusedWithAClearMessage) {
    // A complete and valid set of card inputs. Cases add one wrong thing to it, so that the
    // message can only be about that thing and not about a missing option.
    const std::vector<std::string> card = {"--ccno", kCard, "--expdate", "3012",
                                           "--cvc",  "987", "--amount",  "1500"};
    // Unknown words are treated in three ways: a near miss gets one suggestion, the start of
    // several commands lists them all, and a word that looks like a card number is withheld. Stray
    // values are withheld too, while a misspelt option name is shown. Where several inputs are
    // missing, one message has to name them all, connection settings included.
    const BadArguments cases[] = {
        {"no command", {}, kTerminal, "A subcommand is required"},
        {"unknown command",
         {"sael"},
         kTerminal,
         "posctl: unknown command sael; did you mean sale?\n"},
        {"the start of several commands",
         {"vft"},
         kTerminal,
         "unknown command vft; did you mean vft-sale, vft-reverse, vft-return or vft-inquiry?"},
        {"a card number where the command goes",
         {kCard},
         kTerminal,
         "unknown command <value not shown>"},
        {"help for a command that does not exist",
         {"help", "nosuch"},
         kTerminal,
         "posctl: unknown command nosuch; run 'posctl help' for the commands\n"},
        {"required inputs missing, all named",
         {"sale", "--expdate", "3012"},
         kTerminal,
         "--ccno, --cvc and --amount are required"},
        {"connection setting missing",
         With({"sale"}, card),
         {"POSCTL_MID=1234567890", "POSCTL_TID=12345678"},
         "--port (or POSCTL_PORT) is required"},
        {"VFT reversal by host log key without its authorisation code",
         {"vft-reverse", "--hostlogkey", "123456789012345678"},
         kTerminal,
         "--authcode is required with --hostlogkey"},
        {"key list for a transaction of the plain mode only",
         {"koi-inquiry", "--ccno", kCard, "--ownip", "11,22,33,44,55,66,77,88"},
         kTerminal,
         "runs only in the plain mode"},
        {"misspelt option", With({"sale", "--ccnum", kCard}, card), kTerminal,
         "unexpected arguments: '--ccnum', <value not shown>"},
        {"card number without its option", With({"sale", kCard}, card), kTerminal,
         "unexpected argument: <value not shown>"},
        {"CVV2 without its option", With({"sale", "987"}, card), kTerminal,
         "unexpected argument: <value not shown>"},
        {"reversal without reference",
         {"reverse", "--trancode", "5"},
         kTerminal,
         "--hostlogkey or --orderid is required"},
        {"reversal without any option, all named",
         {"reverse"},
         {},
         "--port (or POSCTL_PORT), --mid (or POSCTL_MID), --tid (or POSCTL_TID), --trancode and "
         "one of --hostlogkey or --orderid are required"},
        {"VFT reversal by host log key without the rest",
         {"vft-reverse", "--hostlogkey", "123456789012345678"},
         {"POSCTL_MID=1234567890", "POSCTL_TID=12345678"},
         "--port (or POSCTL_PORT) and --authcode (with --hostlogkey, not with --orderid) are "
         "required"},
        {"two references",
         {"reverse", "--trancode", "5", "--hostlogkey", "123456789012345678", "--orderid",
          "ORDER-0000000000000000001"},
         kTerminal,
         "excludes"},
        {"reference on a VFT reversal",
         {"vft-reverse"},
         kTerminal,
         "--hostlogkey or --orderid is required"},
        {"reqno with the additional reference",
         With({"sale", "--extfield", "REF", "--reqno", "123"}, card), kTerminal, "excludes"},
        {"input of another transaction",
         {"point-inquiry", "--ccno", kCard, "--expdate", "3012", "--amount", "5"},
         kTerminal,
         "unexpected arguments: '--amount'"},
    };
    for (const BadArguments& c : cases) ExpectRefused(c);
}

// The library sends any four digits as the expiry, and a host declines a
// month outside 01 to 12: posctl names the mistake before the call (no host
// is running here; a call would end with 113 instead).
TEST(PosctlArguments, ExpiryIsYearFirstWithAMonthOf01To12) {
    // Builds a sale in which the expiry is the one thing that varies, so any refusal comes from
    // it.
    auto sale = [](const std::string& expdate) {
        return std::vector<std::string>{"sale",  "--ccno", kCard,      "--expdate", expdate,
                                        "--cvc", "987",    "--amount", "1500"};
    };
    // The hint turns the digits round where that gives a month: 0530 has month 30, but its first
    // pair 05 is one, so the hint says May 2030: 3005. In 3000 and 2713 the first pair, 30 or 27,
    // is no month, and the hint is the fixed December 2030. Input that is not four digits gets the
    // general rule without being quoted, as it may be a card number.
    const BadArguments cases[] = {
        {"month first, as the card shows it", sale("1230"), kTerminal,
         "posctl: --expdate 1230: month 30; the expiry is YYMM, year first (December 2030: "
         "3012)\n"},
        {"month 00", sale("3000"), kTerminal,
         "--expdate 3000: month 00; the expiry is YYMM, year first (December 2030: 3012)"},
        {"month 13", sale("2713"), kTerminal,
         "--expdate 2713: month 13; the expiry is YYMM, year first (December 2030: 3012)"},
        {"not four digits", sale("12/30"), kTerminal,
         "--expdate: the expiry is YYMM, four digits, year first"},
        {"a card number in its place, not echoed", sale(kCard), kTerminal,
         "--expdate: the expiry is YYMM, four digits, year first"},
        {"on a point transaction too",
         {"point-inquiry", "--ccno", kCard, "--expdate", "0530"},
         kTerminal,
         "--expdate 0530: month 30; the expiry is YYMM, year first (May 2030: 3005)"},
    };
    for (const BadArguments& c : cases) ExpectRefused(c);
}

TEST(PosctlArguments, PrintsItsVersion) {
    // The environment is empty, so the version has to be printed before any setting is asked for.
    ProgramRun run = Posctl({"--version"}, {});
    EXPECT_EQ(run.status, 0);
    // The whole output is compared, line feed included, so this literal has to change together
    // with the version that posctl reports.
    EXPECT_EQ(run.out, "posctl 2.3.4\n");
}

TEST(PosctlArguments, EveryCommandHasItsHelp) {
    // The names are written out by hand: a command added to posctl has to be added here as well to
    // have its help checked.
    const char* commands[] = {"auth",          "sale",        "capture",       "return",
                              "reverse",       "point-usage", "point-inquiry", "point-return",
                              "point-reverse", "koi-inquiry", "vft-sale",      "vft-reverse",
                              "vft-return",    "vft-inquiry"};
    for (const char* command : commands) {
        // No settings are given, so this also checks that --help is served before the check for
        // required options.
        ProgramRun run = Posctl({command, "--help"}, {});
        EXPECT_EQ(run.status, 0) << command;
        EXPECT_NE(run.out.find(std::string("Usage: posctl ") + command), std::string::npos)
            << command;
        // The blank behind the command name makes the example show at least one argument, and the
        // line feed with two blanks pins the layout under the heading.
        EXPECT_NE(run.out.find(std::string("Example:\n  posctl ") + command + " "),
                  std::string::npos)
            << command;
        for (const char* option : {"--host", "--port", "--mid", "--tid", "--ownip", "--json"})
            EXPECT_NE(run.out.find(option), std::string::npos) << command << " " << option;
    }
    // "posctl help" and "posctl help COMMAND" as the --help flags
    EXPECT_NE(Posctl({"help"}, {}).out.find("Usage: posctl [OPTIONS] SUBCOMMAND"),
              std::string::npos);
    // Looks for the usage line of the command itself, so falling back to the general help would
    // fail.
    EXPECT_NE(Posctl({"help", "sale"}, {}).out.find("Usage: posctl sale"), std::string::npos);
    // the second names of the KOI inquiry and the third VFT operation
    EXPECT_NE(Posctl({"koi", "--help"}, {}).out.find("--ccno"), std::string::npos);
    // The second names are checked through an option that belongs to the command behind them,
    // which shows that the name leads to that command's help.
    EXPECT_NE(Posctl({"vft-66", "--help"}, {}).out.find("--hostlogkey"), std::string::npos);
}

// ---------------------------------------------------------------------------
// The library's own input checks, reported with their meaning; nothing is
// sent, so no host is needed.

struct LibraryCheck {
    // The command line without --json. The test runs it as it stands and then once more with
    // --json added at the end.
    std::vector<std::string> args;
    const char* result;  // the code and its meaning as the text output shows it
    const char* rule;    // the note that says what the input must be
};

// The text output, and the JSON object: no decision without an exchange, so
// that a script cannot read a refused input as a decline.
TEST(PosctlLibraryChecks, RefusedInputsShowTheResultAndTheRuleInWords) {
    // Many inputs miss their rule by a little, or are valid for a different command: a 19-digit
    // card suits a sale but not a VFT sale, which wants 16; a host log key has 17 digits instead
    // of 18; an amount has 13 digits instead of 12. Code 181 appears twice, as a sequence number
    // for a point inquiry and as a card number for a KOI inquiry, so the meaning has to be looked
    // up by transaction as well as by code.
    const LibraryCheck cases[] = {
        {{"sale", "--ccno", "123", "--expdate", "3012", "--cvc", "987", "--amount", "1"},
         "131 card number invalid",
         "--ccno: the card number, 16 to 19 digits"},
        {{"vft-sale", "--ccno", "4938410000000018000", "--expdate", "3012", "--vftcode", "VF06",
          "--amount", "1500", "--instnumber", "3"},
         "131 card number invalid",
         "--ccno: the card number, exactly 16 digits"},
        {{"sale", "--ccno", kCard, "--expdate", "3012", "--cvc", "98", "--amount", "1"},
         "139 CVV2 invalid",
         "--cvc: the CVV2, 3 digits, or XXX for a card without one"},
        {{"capture", "--hostlogkey", "12345678901234567", "--authcode", "ABC123", "--amount", "1"},
         "132 host log key invalid",
         "--hostlogkey: exactly 18 digits (the 11th may be P)"},
        // an order id of another length is read as a host log key
        {{"reverse", "--trancode", "5", "--orderid", "ORDER-00000000000000001"},
         "132 host log key invalid",
         "an --orderid of another length than 24 is read as a host log key"},
        {{"point-inquiry", "--ccno", kCard, "--expdate", "3012", "--reqno", "12"},
         "181 sequence number invalid",
         "--reqno: exactly 3 digits"},
        {{"sale", "--ccno", kCard, "--expdate", "3012", "--cvc", "987", "--amount", "42.50"},
         "137 amount missing or invalid",
         "--amount: minor units, digits only, at most 12 (42.50 TL is 4250)"},
        {{"sale", "--ccno", kCard, "--expdate", "3012", "--cvc", "987", "--amount",
          "0000000001500"},
         "137 amount missing or invalid",
         "--amount: minor units, digits only, at most 12 (42.50 TL is 4250)"},
        {{"vft-inquiry", "--ccno", kCard, "--vftcode", "VF06", "--amount", "1500", "--instnumber",
          "1"},
         "140 instalment number invalid or not allowed for the transaction code",
         "--instnumber: the instalment count, 1 or 2 digits, at least 2"},
        {{"reverse", "--trancode", "3", "--hostlogkey", "123456789012345678"},
         "184 transaction code invalid",
         "--trancode: the code of the reversed transaction, 0 authorisation, 1 capture, 2 return "
         "or 5 sale"},
        // the meaning of the transaction that ran, not of another one
        {{"koi-inquiry", "--ccno", "493841000000001"},
         "181 card number invalid",
         "--ccno: the card number, exactly 16 digits"},
    };
    for (const LibraryCheck& c : cases) {
        // No cipher phrases are given here, yet the expected result is the input error and not
        // 105: the library has to check inputs before it needs its keys.
        ProgramRun run = Posctl(c.args, kTerminal);
        EXPECT_EQ(run.status, 2) << c.result;
        // Labels in the text output are padded to 14 columns: "result" with 8 blanks, "exchange"
        // with 6, "ApprovedCode" with 2. The expected strings in this program spell out that
        // padding, so a change of the column width touches them all.
        EXPECT_NE(run.out.find("result        " + std::string(c.result) + "\n"), std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find("note          "), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(c.rule), std::string::npos) << c.rule << "\n" << run.out;
        // The failure text leaves out the output on purpose, as it would hold the full card number
        // just when this check fails.
        EXPECT_EQ(run.out.find(kCard), std::string::npos);
        // nothing was exchanged, so there is no decision to show
        EXPECT_NE(run.out.find("exchange      none: the library refused an input"),
                  std::string::npos)
            << run.out;
        EXPECT_EQ(run.out.find("ApprovedCode"), std::string::npos) << run.out;

        std::vector<std::string> args = c.args;
        args.push_back("--json");
        // The last argument turns off exceptions: output that is not JSON gives a discarded value,
        // which the next line catches, and the test stops instead of throwing.
        const json answer = json::parse(Posctl(args, kTerminal).out, nullptr, false);
        ASSERT_TRUE(answer.is_object()) << c.result;
        // contains can be asked about an absent key. The lookups with [] below cannot: answer is
        // const, so they need approved, exchange and notes to be present in a refused answer too.
        EXPECT_FALSE(answer["answer"].contains("ApprovedCode")) << c.result;
        EXPECT_EQ(answer["approved"], false);
        // rfind with position 0 tries the match at the start alone, so the result 0 means that the
        // text begins with "none: ".
        EXPECT_EQ(answer["exchange"].get<std::string>().rfind("none: ", 0), 0u);
        // Searches the array in its printed form, so the rule may stand in any of the notes. This
        // works as long as a rule holds no character that JSON escapes, such as a quotation mark.
        EXPECT_NE(answer["notes"].dump().find(c.rule), std::string::npos) << answer.dump();
    }
}

// posctl(1) states every rule that posctl shows, in the same words.
TEST(PosctlLibraryChecks, TheManualStatesEveryInputRule) {
    // The path is fixed when the test is built. A manual that cannot be opened stops the test
    // here, and the message shows the path.
    std::ifstream file(POSCTL_MANUAL);
    ASSERT_TRUE(file) << POSCTL_MANUAL;
    std::string manual((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // roff to text: escaped hyphens and backslashes, font changes, joined lines
    std::string text;
    // Turns the page into one long line of plain text, so that a rule wrapped over several source
    // lines can still be found in one piece. Only what the comparison needs is converted; the
    // request names .B and .TP stay in the text, and the search below relies on them.
    for (size_t i = 0; i < manual.size(); ++i) {
        if (manual[i] == '\\' && i + 1 < manual.size()) {
            const char next = manual[i + 1];
            // An escaped hyphen becomes a plain one and \e becomes a backslash. The extra step of
            // i passes the second character, which would otherwise be copied as text.
            if (next == '-' || next == 'e') {
                text += next == '-' ? '-' : '\\';
                ++i;
                continue;
            }
            // A font change such as \fB is three characters long and leaves nothing behind: i
            // moves by two here and by one more in the loop header. Any other backslash is copied
            // as it stands.
            if (next == 'f' && i + 2 < manual.size()) {
                i += 2;
                continue;
            }
        }
        text += manual[i] == '\n' ? ' ' : manual[i];
    }
    // each code is an entry of its own, up to the next one
    for (const posctl::InputRule& rule : posctl::InputRules()) {
        // The blank behind the number keeps a shorter code from matching the start of a longer
        // one.
        const size_t entry = text.find(".B " + std::to_string(rule.code) + " ");
        // Has to stop the test: substr below throws when its start lies beyond the end of the
        // text.
        ASSERT_NE(entry, std::string::npos) << rule.code;
        // The entry ends where the next .TP begins, so a rule printed under another code does not
        // count. For the last entry find gives npos; the length is then still far larger than the
        // rest, and substr cuts it at the end of the text.
        const std::string body = text.substr(entry, text.find(".TP", entry) - entry);
        EXPECT_NE(body.find(rule.text), std::string::npos) << rule.code << " " << rule.text;
    }
}

// Each connection setting: the command line, else its variable, else the
// default. An invalid value shows which one the call used.
TEST(PosctlArguments, TheCommandLineBeatsTheEnvironmentWhichBeatsTheDefault) {
    const std::vector<std::string> card = {"sale",  "--ccno", kCard,      "--expdate", "3012",
                                           "--cvc", "987",    "--amount", "1500"};
    // All five settings with valid values. If posctl took a setting from the wrong place, it would
    // meet one of these, and the run would end with a refused connection instead of the error code
    // the case expects.
    const std::vector<std::string> good = {"POSCTL_HOST=127.0.0.1", "POSCTL_PORT=1",
                                           "POSCTL_MID=1234567890", "POSCTL_TID=12345678",
                                           "POSCTL_OWNIP=127.0.0.1"};
    // Each row gives the setting under test a bad value in the place that should win and a good
    // one in the place that should lose; for --host it is the other way round, with an unusable
    // name in the environment. Rows that change a variable put it in front of good, which then
    // holds the name twice: the first entry has to be the one read.
    struct Case {
        const char* name;
        std::vector<std::string> env, args;
        const char* shown;
    } cases[] = {
        {"--port", good, {"--port", "12x"}, "result        135 "},
        {"--mid", good, {"--mid", "12x"}, "result        142 "},
        {"--tid", good, {"--tid", "1x"}, "result        143 "},
        {"--ownip", good, {"--ownip", "x"}, "result        141 "},
        {"--host",
         With({"POSCTL_HOST=nohost.invalid"}, good),
         {"--host", "127.0.0.1"},
         "127.0.0.1:1 refused the connection"},
        {"POSCTL_PORT", With({"POSCTL_PORT=12x"}, good), {}, "result        135 "},
        {"POSCTL_OWNIP", With({"POSCTL_OWNIP=x"}, good), {}, "result        141 "},
        {"the default host",
         {"POSCTL_PORT=1", "POSCTL_MID=1234567890", "POSCTL_TID=12345678"},
         {},
         "127.0.0.1:1 refused the connection"},
    };
    // Valid phrases, 24 and 12 characters long, take the call past the key check. One attempt and
    // a pause of 1 ms keep the rows that end in a refused connection quick.
    const std::vector<std::string> keys = {"POSCOMM_CIPHER_PHRASE_24=ABCDEFGHIJKLMNOPQRSTUVWX",
                                           "POSCOMM_CIPHER_PHRASE_12=ABCDEFGHIJKL",
                                           "POSCOMM_CONNECT_ATTEMPTS=1",
                                           "POSCOMM_CONNECT_PAUSE_MS=1"};
    for (const Case& c : cases) {
        // The case's arguments follow a complete sale, so the transaction inputs are valid in
        // every row and the setting alone decides the result.
        ProgramRun run = Posctl(With(card, c.args), With(keys, c.env));
        // Standard error is added to the failure text, because a value refused before the library
        // call would be reported there.
        EXPECT_NE(run.out.find(c.shown), std::string::npos) << c.name << "\n" << run.out << run.err;
    }
}

// What a program prints on a terminal: posctl run on a pseudo-terminal,
// everything it writes there (standard output and error together).
std::string OnTerminal(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    // forkpty gives the child a new terminal as its standard input, output and error, and the
    // parent the other end of it. posctl therefore sees a real terminal, which the pipe-like run
    // of Posctl does not offer.
    int terminal = -1;
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        // execve wants arrays of writable char pointers closed by a null pointer. The pointers
        // lead into the strings of all and environment, so those two vectors must not change once
        // the pointers are taken.
        std::vector<char*> argv, envp;
        std::vector<std::string> all = args;
        // By convention the first argument is the program itself; args holds just what follows it.
        all.insert(all.begin(), POSCTL_PATH);
        std::vector<std::string> environment = env;
        for (std::string& a : all) argv.push_back(&a[0]);
        for (std::string& e : environment) envp.push_back(&e[0]);
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        // The child gets exactly the listed variables and nothing from the environment of the test
        // program.
        execve(POSCTL_PATH, argv.data(), envp.data());
        // Reached only when execve fails. _exit leaves without flushing buffers or running exit
        // handlers copied from the test program, which would otherwise act twice.
        _exit(127);
    }
    std::string seen;
    char buffer[512];
    // Reads until the child has closed its side. On Linux that shows up as an error and not as end
    // of file, so both 0 and -1 end the loop.
    for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;) seen.append(buffer, got);
    close(terminal);
    // Collects the child so that no zombie stays behind; its status is not used. This comes after
    // the reading, because a child that fills the terminal's buffer would wait for a reader while
    // the parent waited for the child.
    waitpid(pid, nullptr, 0);
    return seen;
}

// On a terminal posctl says what it waits for, the pauses between attempts
// included, and wipes the line when the call returns; with --json, or without a terminal, it says
// nothing of it.
TEST(PosctlWaiting, ShowsTheConnectAttemptsOnATerminalOnly) {
    const std::vector<std::string> sale = {"sale",  "--ccno", kCard,      "--expdate", "3012",
                                           "--cvc", "987",    "--amount", "1500"};
    // Two attempts are the fewest that show both texts, the pause before another attempt and the
    // pause after the last. With 700 ms for each pause, one run takes about 1.4 seconds.
    const std::vector<std::string> env =
        With(kTerminal, {"POSCOMM_CIPHER_PHRASE_24=ABCDEFGHIJKLMNOPQRSTUVWX",
                         "POSCOMM_CIPHER_PHRASE_12=ABCDEFGHIJKL", "POSCOMM_CONNECT_ATTEMPTS=2",
                         "POSCOMM_CONNECT_PAUSE_MS=700"});
    const std::string shown = OnTerminal(sale, env);
    EXPECT_NE(shown.find("posctl: connecting to 127.0.0.1:1"), std::string::npos) << shown;
    EXPECT_NE(shown.find("attempt 2 of 2"), std::string::npos) << shown;
    // each pause as what it is: before the next attempt, and after the last
    // one, where the library pauses too before it returns
    EXPECT_NE(shown.find("attempt 1 of 2: refused; next attempt in "), std::string::npos) << shown;
    EXPECT_NE(shown.find("attempt 2 of 2: refused; no more attempts, the call ends in "),
              std::string::npos)
        << shown;
    // The limit of two has to be kept as well as printed.
    EXPECT_EQ(shown.find("attempt 3"), std::string::npos) << shown;
    // A carriage return goes back to the first column and ESC [K clears to the end of the line;
    // the first line of the answer must follow directly, so that nothing of the waiting text is
    // left in front of it.
    EXPECT_NE(shown.find("\r\033[Ktransaction"), std::string::npos) << "the line is wiped\n"
                                                                    << shown;
    EXPECT_EQ(OnTerminal(With(sale, {"--json"}), env).find("posctl: connecting"),
              std::string::npos);
    // The same command without a terminal. Standard error has to be entirely empty, so that a
    // script that collects it gets no progress text.
    ProgramRun piped = Posctl(sale, env);
    EXPECT_EQ(piped.err, "");
}

// 105 and 113 say what to change, without showing a key.
TEST(PosctlLibraryChecks, NotEncipheredOrNotConnectedSaysWhy) {
    // The 12-character phrase stands in the file twice, first with the right length and then too
    // short. The case below expects a complaint about that line, so the later line has to be the
    // one that counts.
    const std::string keyfile = ::testing::TempDir() + "posctl_bad.keys";
    {
        // The inner block closes the stream at its end, which writes the file out before the first
        // posctl run reads it.
        std::ofstream out(keyfile);
        out << "cipher_phrase_24 = ABCDEFGHIJKLMNOPQRSTUVWX\ncipher_phrase_12 = SECRET-SHORT\n"
               "cipher_phrase_12 = TOOSHORT\n";
    }
    const std::vector<std::string> sale = {"sale",  "--ccno", kCard,      "--expdate", "3012",
                                           "--cvc", "987",    "--amount", "1500"};
    // In the second case the 24-character phrase is right in the file but has 19 characters in the
    // environment. The note has to blame the variable: a bad variable is reported and not replaced
    // by the value from the file.
    struct Case {
        const char* name;
        std::vector<std::string> env;
        const char* note;
    } cases[] = {
        {"no keys anywhere",
         {"POSCOMM_KEYFILE=/nonexistent/poscomm.keys"},
         "note          the library keys are not configured: POSCOMM_CIPHER_PHRASE_24 and "
         "POSCOMM_CIPHER_PHRASE_12 are not set, and the key file /nonexistent/poscomm.keys "
         "(POSCOMM_KEYFILE) cannot be read"},
        {"a phrase of the wrong length",
         {"POSCOMM_KEYFILE=" + keyfile, "POSCOMM_CIPHER_PHRASE_24=TOOSHORTTOBEAPHRASE"},
         "POSCOMM_CIPHER_PHRASE_24 is set but is not exactly 24 characters; the cipher_phrase_12 "
         "line of the key file"},
        {"nothing listens",
         {"POSCOMM_CIPHER_PHRASE_24=ABCDEFGHIJKLMNOPQRSTUVWX",
          "POSCOMM_CIPHER_PHRASE_12=ABCDEFGHIJKL", "POSCOMM_CONNECT_ATTEMPTS=1"},
         "note          127.0.0.1:1 refused the connection: nothing listens on that port"},
    };
    for (const Case& c : cases) {
        ProgramRun run = Posctl(sale, With(kTerminal, c.env));
        EXPECT_EQ(run.status, 2) << c.name;
        EXPECT_NE(run.out.find(c.note), std::string::npos) << c.name << "\n" << run.out;
        // These fragments cover the phrases used above: the first is the start of the short one
        // from the environment and the whole of the short one in the file, the second belongs to
        // the file's earlier line, and the last is the start of both valid phrases.
        for (const char* secret : {"TOOSHORT", "SECRET", "ABCDEFGHIJKL"})
            EXPECT_EQ(run.out.find(secret), std::string::npos) << c.name << " " << secret;
    }
    // Not reached if an exception leaves the test; the next run then simply overwrites the file.
    std::remove(keyfile.c_str());
}

// ---------------------------------------------------------------------------
// Against the host simulator on loopback, with throw-away keys.

#ifdef POSHOST_PATH

std::string RandomText(size_t length, const std::string& alphabet) {
    // Each character is drawn independently, so repeats are possible. The bounds of the
    // distribution are inclusive, hence size minus one, and the alphabet must not be empty: the
    // subtraction would wrap round to a huge index.
    std::random_device entropy;
    std::uniform_int_distribution<size_t> draw(0, alphabet.size() - 1);
    std::string text;
    while (text.size() < length) text += alphabet[draw(entropy)];
    return text;
}

// Shares one simulator process among all its tests, because starting it per test would be slow.
// Its state therefore carries over from test to test: a test makes the sale or authorisation it
// needs and does not rely on an earlier test's.
class PosctlAgainstHost : public testing::Test {
  protected:
    // Runs once before the first test of the suite: it draws the keys, starts the host with them
    // and reads the port from its first line of output.
    static void SetUpTestSuite() {
        const std::string letters =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        std::string pairs;
        // Eight two-digit numbers with commas between them, 23 characters in all, such as
        // 11,22,33,44,55,66,77,88. In place of an address in --ownip such a list selects the
        // envelope mode.
        for (int i = 0; i < 8; ++i) pairs += (i ? "," : "") + RandomText(2, "0123456789");
        envelopeKey_ = pairs;
        // The list is written as environment entries because host and posctl both get it
        // unchanged, which is what makes their keys agree.
        keys_ = {"POSCOMM_CIPHER_PHRASE_24=" + RandomText(24, letters),
                 "POSCOMM_CIPHER_PHRASE_12=" + RandomText(12, letters),
                 "POSCOMM_ENVELOPE_DEFAULT_KEY=" + envelopeKey_};
        // short pauses of the delay and split faults, so that the fault table runs quickly
        host_ = std::make_unique<RunningProgram>(
            POSHOST_PATH,
            std::vector<std::string>{"--listen", "127.0.0.1:0", "--delay-ms", "200",
                                     "--split-gap-ms", "50", "--silence-ms", "5000"},
            keys_);
        // The host listens on port 0, which lets the system pick a free port, so this line is how
        // the tests learn the number. Reading it also waits until the host is ready to be
        // connected to.
        std::string line = host_->ReadLine();
        const std::string prefix = "listening on 127.0.0.1:";
        // With any other first line port_ stays empty, and SetUp then fails each test with a clear
        // message.
        if (line.compare(0, prefix.size(), prefix) == 0) port_ = line.substr(prefix.size());
    }
    // Lets go of the host process after the last test and not at program exit, when the order in
    // which static objects are destroyed would matter.
    static void TearDownTestSuite() { host_.reset(); }

    // A fatal failure in SetUp keeps the test body from running, so a host that did not start
    // gives one plain message per test and no series of connection errors.
    void SetUp() override { ASSERT_FALSE(port_.empty()) << "poshost did not start"; }

    // One posctl run against the shared host with matching keys. ownip selects the mode: an
    // address means the plain mode and envelopeKey_ the envelope. The variables in more come last,
    // so they suit names not set here; a test that needs other keys calls Posctl directly.
    static ProgramRun Run(const std::vector<std::string>& args,
                          const std::string& ownip = "127.0.0.1",
                          const std::vector<std::string>& more = {}) {
        return Posctl(args, With(With(keys_, {"POSCTL_HOST=127.0.0.1", "POSCTL_PORT=" + port_,
                                              "POSCTL_MID=1234567890", "POSCTL_TID=12345678",
                                              "POSCTL_OWNIP=" + ownip}),
                                 more));
    }
    // Runs with --json and reads the answer; the run's exit status must be
    // `status`, and no card number may appear in full.
    static json RunJson(std::vector<std::string> args, int status,
                        const std::string& ownip = "127.0.0.1") {
        args.push_back("--json");
        ProgramRun run = Run(args, ownip);
        // Reported with ADD_FAILURE because the ASSERT macros return without a value and cannot be
        // used in a function that returns one.
        if (LacksExport(run)) {
            ADD_FAILURE() << run.err;
            return json();
        }
        EXPECT_EQ(run.status, status) << args[0] << "\n" << run.out << run.err;
        // Covers the three named cards. Tests that use one of the simulator's other card numbers
        // have to look for it themselves if it matters.
        for (const char* card : {kApproved, kDeclined, kCampaigns})
            EXPECT_EQ(run.out.find(card), std::string::npos) << args[0];
        // As exceptions are off, unreadable output becomes a discarded value and a recorded
        // failure that shows the text.
        json answer = json::parse(run.out, nullptr, false);
        EXPECT_FALSE(answer.is_discarded()) << run.out;
        return answer;
    }

    static constexpr const char* kApproved = "4938410000000018";   // docs/poshost.md
    static constexpr const char* kDeclined = "4938410000000059";   // 05 DO NOT HONOUR
    static constexpr const char* kCampaigns = "4938410000003004";  // three KOI campaigns

    // The card options without a command name, so tests put the command in front through With. It
    // includes --cvc, which is why the point and inquiry commands write their options out.
    static std::vector<std::string> Card(const char* ccno, const char* amount) {
        return {"--ccno", ccno, "--expdate", "3012", "--cvc", "123", "--amount", amount};
    }

    // Static, as SetUpTestSuite runs before any fixture object exists and each test gets a new
    // object.
    static std::unique_ptr<RunningProgram> host_;
    static std::vector<std::string> keys_;
    static std::string envelopeKey_, port_;
};

std::unique_ptr<RunningProgram> PosctlAgainstHost::host_;
std::vector<std::string> PosctlAgainstHost::keys_;
std::string PosctlAgainstHost::envelopeKey_, PosctlAgainstHost::port_;

TEST_F(PosctlAgainstHost, ApprovedSaleAsOneJsonObject) {
    json sale = RunJson(With({"sale"}, Card(kApproved, "1500")), 0);
    // The JSON type keeps keys in the order of the text, so this comparison checks their order
    // too. It also shows that a plain approval carries neither notes nor a reason.
    std::vector<std::string> keys;
    for (auto& item : sale.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"transaction", "result", "meaning", "exchange",
                                              "request", "answer", "approved"}));
    EXPECT_EQ(sale["exchange"], "completed");
    EXPECT_EQ(sale["transaction"], "sale");
    EXPECT_EQ(sale["result"], 100);
    EXPECT_EQ(sale["meaning"], "the exchange completed");
    EXPECT_EQ(sale["approved"], true);
    EXPECT_EQ(sale["request"]["ccno"], "4938********0018");
    // The command gave no order id; posctl must supply one of 24 characters and show it, since a
    // later reversal may need it.
    EXPECT_EQ(sale["request"]["orderid"].get<std::string>().size(), 24u);
    const json& answer = sale["answer"];
    EXPECT_EQ(answer["ApprovedCode"], "1");
    EXPECT_EQ(answer["authcode"].get<std::string>().size(), 6u);
    EXPECT_EQ(answer["hostlogkey"].get<std::string>().size(), 18u);
    // Presence is all that is checked here, because some of these fields may be empty for an
    // ordinary sale.
    for (const char* field : {"ResponseCode", "ResponseText", "InstNumber", "InstAmount", "Point",
                              "PointTL", "TPPoint", "TPPointTL", "extReply"})
        EXPECT_TRUE(answer.contains(field)) << field;
    EXPECT_EQ(answer["messages"].size(), 4u);
}

TEST_F(PosctlAgainstHost, AuthorisationIsCapturedOnce) {
    json auth = RunJson(With({"auth"}, Card(kApproved, "15000")), 0);
    // A capture needs both the host log key and the authorisation code from the authorisation's
    // answer, along with the same amount of 15000.
    std::vector<std::string> capture = {"capture",
                                        "--hostlogkey",
                                        auth["answer"]["hostlogkey"],
                                        "--authcode",
                                        auth["answer"]["authcode"],
                                        "--amount",
                                        "15000"};
    EXPECT_EQ(RunJson(capture, 0)["answer"]["ApprovedCode"], "1");
    // The identical command once more: the host has to remember the first capture. The status is
    // 1, a decline by the host, and not 2, because the exchange itself completes.
    json again = RunJson(capture, 1);
    EXPECT_EQ(again["answer"]["ApprovedCode"], "0");
    EXPECT_NE(again["answer"]["ResponseText"], "");
}

// The reversal echoes the reference it reversed, named as it was given.
TEST_F(PosctlAgainstHost, SaleIsReversedByHostLogKeyOrOrderId) {
    json byKey = RunJson(With({"sale"}, Card(kApproved, "4250")), 0);
    const std::string hostlogkey = byKey["answer"]["hostlogkey"];
    json reversal = RunJson({"reverse", "--trancode", "5", "--hostlogkey", hostlogkey}, 0);
    EXPECT_EQ(reversal["answer"]["ApprovedCode"], "1");
    EXPECT_EQ(reversal["request"]["hostlogkey"], hostlogkey);

    // A new sale, because the first has been reversed by now and could not show that the order id
    // works.
    json byOrder = RunJson(With({"sale"}, Card(kApproved, "4250")), 0);
    // The order id is taken from the request part, where posctl shows what it sent, while the host
    // log key above came from the answer.
    const std::string orderid = byOrder["request"]["orderid"];
    ProgramRun run = Run({"reverse", "--trancode", "5", "--orderid", orderid});
    EXPECT_EQ(run.status, 0) << run.out;
    // The line feeds on both sides pin a complete line, so extra text behind the order id would
    // fail.
    EXPECT_NE(run.out.find("\nreversed      orderid " + orderid + "\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("ApprovedCode  1 (approved)"), std::string::npos) << run.out;
}

// Each outcome the host can give, chosen by the simulator's test cards, with
// its exit status and the lines that show it.
struct HostOutcome {
    const char* card;
    int status;
    // Parts of the text output that must each appear, in any order.
    std::vector<std::string> lines;
};

TEST_F(PosctlAgainstHost, EachOutcomeHasItsExitStatusAndWords) {
    // The card number alone picks the outcome; command and amount stay the same for all rows. The
    // statuses show the split: 0 for both kinds of approval, 1 for whatever the host declines, its
    // own system error included, and 2 when no usable answer arrived.
    const HostOutcome cases[] = {
        {"4938410000000018",
         0,
         {"result        100 the exchange completed", "ApprovedCode  1 (approved)"}},
        {"4938410000000059",
         1,
         {"ApprovedCode  0 (declined)", "ResponseCode  0005", "0005 DO NOT HONOUR"}},
        {"4938410000001016",
         0,
         {"ApprovedCode  2 (approved with a message)", "ResponseText  0001 CALL YOUR BANK"}},
        {"4938410000002006",
         1,
         {"ApprovedCode  0 (declined)", "ResponseCode  0099",
          "ResponseText  SYSTEM ERROR - TRY AGAIN LATER"}},
        {"4938410000009027", 2, {"result        115 receiving failed, or the host closed"}},
        // the host's own check: a check digit that does not fit
        {"4938410000000017",
         1,
         {"ApprovedCode  0 (declined)", "ResponseCode  0014", "0014 INVALID CARD NUMBER"}},
        {"4938410000009043", 2, {"result        103 the answer failed its LRC check"}},
    };
    for (const HostOutcome& c : cases) {
        ProgramRun run = Run(With({"sale"}, Card(c.card, "4250")));
        EXPECT_EQ(run.status, c.status) << c.card << "\n" << run.out << run.err;
        for (const std::string& line : c.lines)
            EXPECT_NE(run.out.find(line), std::string::npos) << c.card << ": " << line << "\n"
                                                             << run.out;
        // Built from the first four characters, eight stars and the text from position 12 on, so
        // 4938410000000018 gives 4938********0018. This holds for 16-digit cards, which is the
        // length of all the cards above.
        std::string masked = std::string(c.card).substr(0, 4) + "********" + (c.card + 12);
        EXPECT_NE(run.out.find("ccno          " + masked), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find(c.card), std::string::npos) << c.card;
    }
}

// The additional reference goes through the export without campaign
// messages, and posctl says so.
TEST_F(PosctlAgainstHost, AdditionalReferenceSaysThatTheMessagesAreNotShown) {
    json sale = RunJson(With({"sale", "--extfield", "REF-1"}, Card(kCampaigns, "1500")), 0);
    EXPECT_FALSE(sale["answer"].contains("messages"));
    EXPECT_FALSE(sale["answer"].contains("extReply"));
    // Has to stop the test when the count differs, because the next line reads the first note.
    ASSERT_EQ(sale["notes"].size(), 1u);
    EXPECT_NE(sale["notes"][0].get<std::string>().find("without campaign messages"),
              std::string::npos);
}

// Every network fault of docs/poshost.md with the result that its table
// gives, in the plain mode and in the envelope.
TEST_F(PosctlAgainstHost, EachFaultEndsAsDocumented) {
    // The fault is chosen by the card, and the two numbers are the results wanted in the plain
    // mode and in the envelope. They differ for bad-lrc, 103 against 106, and for truncate, 103
    // against 301, because the envelope is checked in its own way.
    struct Case {
        const char* fault;
        const char* card;
        int plain, enveloped;
    } cases[] = {
        {"silence", "4938410000009019", 121, 121}, {"close", "4938410000009027", 115, 115},
        {"split", "4938410000009035", 100, 100},   {"bad-lrc", "4938410000009043", 103, 106},
        {"delay", "4938410000009050", 100, 100},   {"truncate", "4938410000009068", 103, 301},
    };
    // a short answer limit for the silent host
    const std::vector<std::string> waits = {"POSCOMM_ANSWER_TIMEOUT_MS=500"};
    // The times have to fit together: the answer limit of 500 ms lies above the host's delay of
    // 200 ms and its split gap of 50 ms, so those faults still end with 100, and below the silence
    // of 5000 ms, so that one ends with 121. Six faults, two modes and two commands make 24 runs.
    for (const Case& c : cases) {
        for (bool enveloped : {false, true}) {
            const int wanted = enveloped ? c.enveloped : c.plain;
            for (const std::vector<std::string>& command :
                 {With({"sale"}, Card(c.card, "4250")),
                  std::vector<std::string>{"point-inquiry", "--ccno", c.card, "--expdate",
                                           "3012"}}) {
                // The third argument carries the short answer limit to posctl alone; the host's
                // own times were fixed when it started.
                ProgramRun run = Run(command, enveloped ? envelopeKey_ : "127.0.0.1", waits);
                // The blank behind the number makes it match as a whole code.
                EXPECT_NE(run.out.find("result        " + std::to_string(wanted) + " "),
                          std::string::npos)
                    << c.fault << (enveloped ? " enveloped " : " plain ") << command[0] << "\n"
                    << run.out;
            }
        }
    }
}

// An amount of 0 passes the library's check, which asks for digits only, so the refusal comes from
// the host. Hence status 1 and a response code, where an input refused by the library would end
// with 2.
TEST_F(PosctlAgainstHost, HostRefusesAnAmountOfNothing) {
    for (const char* command : {"auth", "sale"}) {
        json answer = RunJson(With({command}, Card(kApproved, "0")), 1);
        EXPECT_EQ(answer["answer"]["ResponseCode"], "0013") << command;
        EXPECT_NE(answer["answer"]["ResponseText"].get<std::string>().find("0013 INVALID AMOUNT"),
                  std::string::npos)
            << command;
    }
    json usage =
        RunJson({"point-usage", "--ccno", kApproved, "--expdate", "3012", "--amount", "0"}, 1);
    EXPECT_EQ(usage["answer"]["ResponseCode"], "0013");
}

TEST_F(PosctlAgainstHost, EnvelopedSale) {
    // The same sale as in the plain mode, but with the pair list as ownip. It succeeds because the
    // host was started with this list as its envelope key.
    json sale = RunJson(With({"sale"}, Card(kApproved, "1500")), 0, envelopeKey_);
    EXPECT_EQ(sale["answer"]["ApprovedCode"], "1");
}

TEST_F(PosctlAgainstHost, PointInquiryShowsTheBalance) {
    json points = RunJson({"point-inquiry", "--ccno", kApproved, "--expdate", "3012"}, 0);
    // Compared with the empty text and not with an amount, so the test does not depend on the
    // simulator's starting balance.
    EXPECT_NE(points["answer"]["Point"], "");
}

TEST_F(PosctlAgainstHost, KoiInquiryListsTheCampaigns) {
    json koi = RunJson({"koi-inquiry", "--ccno", kCampaigns}, 0);
    // The count is text as the library gives it, while the records form a real array; the two have
    // to agree.
    EXPECT_EQ(koi["answer"]["CampMessageCount"], "3");
    ASSERT_EQ(koi["answer"]["CampRecords"].size(), 3u);
    for (const json& campaign : koi["answer"]["CampRecords"]) {
        EXPECT_EQ(campaign["code"].get<std::string>().size(), 1u);
        EXPECT_NE(campaign["text"], "");
    }
}

// The answer fields hold numbers as text that may have leading zeros, as in "03", so amounts are
// compared by value. stol throws on text that does not start with a number, which fails the test.
long Number(const json& text) {
    return std::stol(text.get<std::string>());
}

TEST_F(PosctlAgainstHost, VftInquiryThenSalesReversedAndReturned) {
    // plan VF06 of the simulator's table: 1.50 %, 45 days, 2 to 6 instalments
    const std::vector<std::string> inquiry = {"vft-inquiry", "--ccno",       kApproved,
                                              "--vftcode",   "VF06",         "--amount",
                                              "30000",       "--instnumber", "3"};
    // Traced with the plan's rate: 1.50 % of 30000 is 450, which makes a total of 30450, and three
    // instalments of that are 10150 each.
    json quote = RunJson(inquiry, 0)["answer"];
    EXPECT_EQ(quote["InstNumber"], "03");
    EXPECT_EQ(Number(quote["VFTAmount"]), 30450);
    EXPECT_EQ(Number(quote["InstAmount"]), 10150);
    EXPECT_EQ(Number(quote["VFTDayCount"]), 45);

    // one sale is reversed, another gets an amount back ("66")
    auto sell = [&] {
        // Every call makes a new sale and returns the two options that refer to it, ready to be
        // added to the next command. The reversal and the return below thus work on different
        // sales.
        json sale = RunJson({"vft-sale", "--ccno", kApproved, "--expdate", "3012", "--cvc", "123",
                             "--vftcode", "VF06", "--amount", "30000", "--instnumber", "3"},
                            0)["answer"];
        EXPECT_EQ(sale["hostlogkey"].get<std::string>().size(), 18u);
        EXPECT_EQ(sale["authcode"].get<std::string>().size(), 6u);
        return std::vector<std::string>{"--hostlogkey", sale["hostlogkey"], "--authcode",
                                        sale["authcode"]};
    };
    EXPECT_EQ(RunJson(With({"vft-reverse"}, sell()), 0)["approved"], true);
    // Gives back 1000 of the 30000 sold, so a partial amount has to be accepted.
    EXPECT_EQ(RunJson(With({"vft-return", "--amount", "1000"}, sell()), 0)["approved"], true);
}

// A peer that speaks HTTP on loopback, as the console's port does: it reads
// what comes and answers 400 at once, whatever the bytes.
class HttpPeer {
  public:
    // An array and not a pointer, so that sizeof gives its length; users subtract one to leave out
    // the closing zero byte.
    static constexpr char kAnswer[] =
        "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

    // Binds to port 0 of the loopback address and asks getsockname which port the system chose. If
    // any of these calls fails, port_ stays empty and no thread is started, so a test has to check
    // port() before it uses the peer.
    HttpPeer() {
        listening_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(listening_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(listening_, 8) != 0 ||
            ::getsockname(listening_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = std::to_string(ntohs(address.sin_port));
        // Started last, when the socket is already listening, so a client may connect as soon as
        // the constructor returns.
        thread_ = std::thread([this] {
            // Serves one connection at a time. The close stands in the loop header, so it is also
            // reached through continue. A failing accept ends the loop, and that is how the
            // destructor stops the thread.
            for (int peer; (peer = ::accept(listening_, nullptr, nullptr)) >= 0; ::close(peer)) {
                char bytes[2048];
                // One read is enough, as the content does not matter. A client that leaves without
                // sending anything gets no answer.
                if (::recv(peer, bytes, sizeof bytes, 0) <= 0) continue;
                ::send(peer, kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL);
            }
        });
    }
    // The order is essential: shutdown wakes the thread out of accept, join waits until it is
    // done, and only then is the descriptor closed. Closing it earlier could let the number be
    // reused for another file while the thread still works with it.
    ~HttpPeer() {
        ::shutdown(listening_, SHUT_RDWR);
        // No thread exists when the constructor gave up early, and join on an empty thread object
        // would throw.
        if (thread_.joinable()) thread_.join();
        ::close(listening_);
    }
    const std::string& port() const { return port_; }

  private:
    int listening_ = -1;
    std::string port_;
    // Runs on this object's listening_, so the object has to stay in place until the destructor
    // has joined it.
    std::thread thread_;
};

// A peer that answers with text is not a host: posctl names it, says that
// nothing reached a host, and shows no decision that a script could read as
// a decline. A real host's bad frame (the bad-lrc fault) stays an unknown
// outcome. In the envelope the library reads only the envelope's first 7
// bytes, so that is all there is to show.
TEST_F(PosctlAgainstHost, APeerThatIsNotAHostIsNamed) {
    HttpPeer http;
    ASSERT_FALSE(http.port().empty());
    // Stops after the seven characters HTTP/1. that both modes can show. The plain sale below adds
    // the eighth, "1", to it, and the other cases check what follows separately.
    const std::string named = "none: the peer at 127.0.0.1:" + http.port() +
                              " answered with something that is not a host frame (it starts "
                              "\"HTTP/1.";
    const std::string question = "\"); is this the right port?";
    // Run sets POSCTL_PORT to the simulator's port; the --port option wins over it and leads to
    // the HTTP peer.
    ProgramRun run = Run(With({"sale", "--port", http.port()}, Card(kApproved, "4250")));
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.out.find("exchange      " + named + "1" + question + "\n"), std::string::npos)
        << run.out;
    // Advice to reverse the sale belongs to an unknown outcome. Here nothing reached a host, so it
    // would mislead.
    EXPECT_EQ(run.out.find("reverse it"), std::string::npos) << run.out;

    // The enveloped sale and two commands whose answers the library reads in other ways than a
    // sale's, so the peer has to be recognised on each path.
    struct Case {
        std::vector<std::string> command;
        std::string ownip;
    } cases[] = {
        {With({"sale"}, Card(kApproved, "4250")), envelopeKey_},
        {{"koi-inquiry", "--ccno", kApproved}, "127.0.0.1"},
        {{"vft-inquiry", "--ccno", kApproved, "--vftcode", "VF06", "--amount", "30000",
          "--instnumber", "3"},
         "127.0.0.1"},
    };
    for (const Case& c : cases) {
        json answer = RunJson(With(c.command, {"--port", http.port()}), 2, c.ownip);
        const std::string exchange = answer["exchange"];
        // Start and question are checked apart, because the number of characters quoted between
        // them may differ from case to case.
        EXPECT_EQ(exchange.rfind(named, 0), 0u) << exchange;
        EXPECT_NE(exchange.find(question), std::string::npos) << exchange;
        EXPECT_FALSE(answer["answer"].contains("ApprovedCode")) << answer.dump();
        EXPECT_EQ(answer["approved"], false);
    }

    // The counterpart: a real host that answers with a damaged frame. The sale may have been
    // booked there, so the exchange must read as unknown and not as none, again without a
    // decision.
    json badFrame = RunJson(With({"sale"}, Card("4938410000009043", "4250")), 2);
    EXPECT_EQ(badFrame["result"], 103);
    EXPECT_EQ(badFrame["exchange"].get<std::string>().rfind("unknown: ", 0), 0u) << badFrame;
    EXPECT_FALSE(badFrame["answer"].contains("ApprovedCode")) << badFrame.dump();
}

// Deciphered, a peer's text passes the library's one-byte check of a card
// answer under about one key in 256, and the library reads the garbage as a
// decline. Under such keys posctl still names the peer and shows no decision.
TEST_F(PosctlAgainstHost, APeerWhoseTextPassesTheFrameCheckIsStillNamed) {
    HttpPeer http;
    ASSERT_FALSE(http.port().empty());
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    poshost::HostKeys phrases;
    bool passes = false;
    // Searches for a pair of phrases under which the HTTP text, once deciphered, happens to pass
    // the check. At about one in 256 a few hundred tries are usual, and the limit of 100000 merely
    // keeps a broken search from running for ever.
    for (int tries = 0; tries < 100000 && !passes; ++tries) {
        const std::string phrase24 = RandomText(24, letters), phrase12 = RandomText(12, letters);
        // 25 and 13 bytes take the closing zero along, which the std::string conversions further
        // down need to find the end of each phrase.
        std::memcpy(phrases.phrase24, phrase24.c_str(), 25);
        std::memcpy(phrases.phrase12, phrase12.c_str(), 13);
        poshost::FrameKeys keys;
        // The address is part of the key material, so it must be the same as POSCTL_OWNIP in the
        // run below; with another one the phrases found here would prove nothing.
        ASSERT_TRUE(poshost::FormMessageKeys(phrases, "127.0.0.1", keys));
        // The buffer is filled with zeros behind the answer, and deciphering works in place on it.
        std::vector<unsigned char> frame(2048);
        std::memcpy(frame.data(), HttpPeer::kAnswer, sizeof HttpPeer::kAnswer - 1);
        poshost::DecipherFrame(keys, frame.data());
        // The card answer's check: the exclusive-or of the bytes after STX up
        // to the first ETX within the frame, ETX included, is the byte behind.
        const unsigned char* p = frame.data() + 1;
        // Starts with the first byte behind STX and lets the loop begin at 1, so an ETX in that
        // very first position does not end the text.
        unsigned char lrc = p[0];
        size_t i = 1;
        // Stops at the first ETX or at the end of the cipher frame. The byte at the stop is then
        // added to the sum, and the one after it is compared with the result.
        for (; i < poshost::kCipherFrame && p[i] != 0x03; ++i) lrc ^= p[i];
        lrc ^= p[i];
        passes = lrc == p[i + 1];
    }
    // The loop ends right after a match, so phrases still holds the pair that passed.
    ASSERT_TRUE(passes);

    // Calls Posctl directly because Run would put the suite's own keys first. The port comes from
    // the option alone, so no POSCTL_PORT is needed.
    ProgramRun run = Posctl(
        With({"sale", "--port", http.port()}, Card(kApproved, "4250")),
        {"POSCOMM_CIPHER_PHRASE_24=" + std::string(phrases.phrase24),
         "POSCOMM_CIPHER_PHRASE_12=" + std::string(phrases.phrase12), "POSCTL_HOST=127.0.0.1",
         "POSCTL_MID=1234567890", "POSCTL_TID=12345678", "POSCTL_OWNIP=127.0.0.1"});
    // Status 2 although the library reports 100: the library takes the garbage for a completed
    // exchange, and posctl has to overrule that after looking at what the peer sent.
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_NE(run.out.find("result        100 "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("exchange      none: the peer at 127.0.0.1:" + http.port() +
                           " answered with something that is not a host frame (it starts "
                           "\"HTTP/1.1\")"),
              std::string::npos)
        << run.out;
    // Neither the field nor the word may appear, since either could be read as a decline by a
    // person or a script.
    EXPECT_EQ(run.out.find("ApprovedCode"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("declined"), std::string::npos) << run.out;
}

// With other keys than the host's, the host closes without an answer; posctl
// says what that often means and what the host's log says then.
TEST_F(PosctlAgainstHost, AHostThatClosesHintsAtDifferentKeys) {
    // Phrases of the right length but with other content: the library accepts them and sends the
    // request, so the mismatch shows at the host and not as a key error before the call. The port
    // is the simulator's, and the host address is left to the default.
    const std::vector<std::string> otherKeys = {"POSCOMM_CIPHER_PHRASE_24=" + std::string(24, 'K'),
                                                "POSCOMM_CIPHER_PHRASE_12=" + std::string(12, 'K'),
                                                "POSCTL_PORT=" + port_, "POSCTL_MID=1234567890",
                                                "POSCTL_TID=12345678"};
    ProgramRun run = Posctl(With({"sale"}, Card(kApproved, "4250")), otherKeys);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.out.find("result        115 "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("note          the host closed the connection without an answer: "
                           "right after the request went out this often means that the two "
                           "sides' keys differ (the host's log then says \"no key text opens "
                           "the request\")"),
              std::string::npos)
        << run.out;
}

// A decline's reason on a line of its own, from the response code on, with
// the library's field kept whole in JSON; a reason longer than the field
// says that it is cut.
TEST_F(PosctlAgainstHost, DeclinesGiveTheirReasonOnALineOfItsOwn) {
    // The two reversals name a host log key that no sale produced, and the host's text for that is
    // longer than the library's field. The expected reason then ends in three dots.
    struct Case {
        std::vector<std::string> command;
        std::string reason;
    } cases[] = {
        {With({"sale"}, Card(kDeclined, "4250")), "0005 DO NOT HONOUR"},
        {With({"sale"}, Card("4938410000002006", "4250")), "0099 SYSTEM ERROR - TRY AGAIN LATER"},
        {{"reverse", "--trancode", "5", "--hostlogkey", "123456789012345678"},
         "0012 ORIGINAL TRANSACTIO..."},
        {{"point-reverse", "--hostlogkey", "123456789012345678"}, "0012 ORIGINAL TRANSACTIO..."},
        {{"vft-inquiry", "--ccno", kApproved, "--vftcode", "VF99", "--amount", "30000",
          "--instnumber", "3"},
         "0056 UNKNOWN VFT CODE"},
    };
    for (const Case& c : cases) {
        ProgramRun run = Run(c.command);
        EXPECT_EQ(run.status, 1) << c.reason << "\n" << run.out;
        // The line feeds on both sides make it a line of its own with nothing behind the reason.
        EXPECT_NE(run.out.find("\ndeclined: " + c.reason + "\n"), std::string::npos)
            << c.reason << "\n"
            << run.out;
        // Runs the command a second time for the JSON form. This works because each of these
        // commands is declined again in the same way.
        json answer = RunJson(c.command, 1);
        EXPECT_EQ(answer["reason"], c.reason);
        const std::string raw = answer["answer"]["ResponseText"];
        EXPECT_NE(raw, c.reason);  // the field as the library wrote it
        // the host's words stand in the field, without the code in front of them
        const std::string words = c.reason.substr(5, c.reason.find("...") - 5);
        // The words start at position 5, behind the four digits and a blank, and end before the
        // dots: "0012 ORIGINAL TRANSACTIO..." gives "ORIGINAL TRANSACTIO". Without dots find gives
        // npos, and substr then takes the rest of the text.
        EXPECT_NE(raw.find(words), std::string::npos) << raw;
    }
    // the VFT inquiry's text field is padded with blanks; the text shows none
    ProgramRun vft = Run(cases[4].command);
    // Index 4 is the VFT inquiry, so new rows belong behind it. The line feed directly after CODE
    // is what shows that the padding is gone.
    EXPECT_NE(vft.out.find("ResponseText  0056 UNKNOWN VFT CODE\n"), std::string::npos) << vft.out;
    // no reason after an approval, with or without a message
    for (const char* card : {kApproved, "4938410000001016"}) {
        // The second card is approved with a message, so a text from the host alone must not be
        // taken for a decline's reason.
        EXPECT_EQ(Run(With({"sale"}, Card(card, "4250"))).out.find("declined:"), std::string::npos);
        EXPECT_FALSE(RunJson(With({"sale"}, Card(card, "4250")), 0).contains("reason"));
    }
}

#endif  // POSHOST_PATH

}  // namespace
