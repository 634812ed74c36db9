// posctl as its users meet it: its exit status and messages for bad
// arguments, the library's own checks reported in words, the masking of card
// numbers, and (with the host simulator) the answers of real transactions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "posctl/program_run.h"
#include "tools/posctl/answer_output.h"
#include "tools/posctl/card_mask.h"

namespace {

using posctl_test::ProgramRun;
using posctl_test::RunProgram;

const std::string kCard = "4543210000000008";

const std::vector<std::string> kTerminal = {"POSCTL_PORT=1", "POSCTL_MID=1234567890",
                                            "POSCTL_TID=12345678"};

std::vector<std::string> With(std::vector<std::string> base, const std::vector<std::string>& more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

ProgramRun Posctl(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  return RunProgram(POSCTL_PATH, args, env);
}

// ---------------------------------------------------------------------------
// Pure rules

TEST(PosctlCardMask, ShowsFirstAndLastFourOnly) {
  struct Case {
    std::string ccno, shown;
  } cases[] = {
      {"4543210000000008", "4543********0008"},
      {"4543210000000000123", "4543***********0123"},
      {"123456789012", "1234****9012"},
      {"12345678901", "***********"},  // too short to hide four
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(posctl::MaskCardNumber(c.ccno), c.shown) << c.ccno;
}

TEST(PosctlExitStatus, ApprovedDeclinedOrOther) {
  struct Case {
    int result;
    std::string approvedCode;
    int status;
  } cases[] = {
      {100, "1", 0}, {100, "2", 0},  // approved, approved with a message
      {100, "0", 1}, {100, "", 1},   // declined; a host error answer
      {113, "0", 2}, {131, "", 2}, {0, "1", 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(posctl::ExitStatus(c.result, c.approvedCode), c.status)
        << c.result << " " << c.approvedCode;
}

// ---------------------------------------------------------------------------
// Bad arguments: exit status 2, a message that names the problem, and never
// a card number or CVV2 echoed back.

struct BadArguments {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> env;
  const char* message;
};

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
  const std::vector<std::string> card = {"--ccno", kCard, "--expdate", "1230", "--cvc", "987",
                                         "--amount", "1500"};
  const BadArguments cases[] = {
      {"no command", {}, kTerminal, "A subcommand is required"},
      {"unknown command", {"sael"}, kTerminal, "unexpected argument: 'sael'"},
      {"required input missing", {"sale", "--expdate", "1230"}, kTerminal, "--ccno is required"},
      {"connection setting missing", With({"sale"}, card), {"POSCTL_MID=1234567890",
        "POSCTL_TID=12345678"}, "--port is required"},
      {"misspelt option", With({"sale", "--ccnum", kCard}, card), kTerminal,
       "unexpected arguments: '--ccnum', <value not shown>"},
      {"card number without its option", With({"sale", kCard}, card), kTerminal,
       "unexpected argument: <value not shown>"},
      {"CVV2 without its option", With({"sale", "987"}, card), kTerminal, "unexpected argument: <value not shown>"},
      {"reversal without reference", {"reverse", "--trancode", "5"}, kTerminal,
       "--hostlogkey or --orderid is required"},
      {"two references", {"reverse", "--trancode", "5", "--hostlogkey", "123456789012345678",
        "--orderid", "ORDER-0000000000000000001"}, kTerminal, "excludes"},
      {"reference on a VFT reversal", {"vft-reverse"}, kTerminal,
       "--hostlogkey or --orderid is required"},
      {"reqno with the additional reference", With({"sale", "--extfield", "REF", "--reqno", "123"},
        card), kTerminal, "excludes"},
      {"input of another transaction", {"point-inquiry", "--ccno", kCard, "--expdate", "1230",
        "--amount", "5"}, kTerminal, "unexpected arguments: '--amount'"},
  };
  for (const BadArguments& c : cases) ExpectRefused(c);
}

TEST(PosctlArguments, EveryCommandHasItsHelp) {
  const char* commands[] = {"auth",         "sale",          "capture",       "return",
                            "reverse",      "point-usage",   "point-inquiry", "point-return",
                            "point-reverse", "koi-inquiry",  "vft-sale",      "vft-reverse",
                            "vft-return",   "vft-inquiry"};
  for (const char* command : commands) {
    ProgramRun run = Posctl({command, "--help"}, {});
    EXPECT_EQ(run.status, 0) << command;
    EXPECT_NE(run.out.find(std::string("Usage: posctl ") + command), std::string::npos) << command;
    for (const char* option : {"--host", "--port", "--mid", "--tid", "--ownip", "--json"})
      EXPECT_NE(run.out.find(option), std::string::npos) << command << " " << option;
  }
  // the second names of the KOI inquiry and the third VFT operation
  EXPECT_NE(Posctl({"koi", "--help"}, {}).out.find("--ccno"), std::string::npos);
  EXPECT_NE(Posctl({"vft-66", "--help"}, {}).out.find("--hostlogkey"), std::string::npos);
}

}  // namespace
