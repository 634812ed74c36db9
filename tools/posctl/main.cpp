// posctl: runs one card-payment host transaction through the poscomm
// library's exported functions and shows the answer.
//
// Exit status: 0 approved, 1 declined (the exchange completed without an
// approval), 2 any other result, a bad argument included.

#include <string.h>

#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/posctl/answer_output.h"
#include "tools/posctl/call_buffers.h"
#include "tools/posctl/card_mask.h"
#include "tools/posctl/transactions.h"

namespace posctl {
namespace {

constexpr int kOtherOutcome = 2;  // the exit status of anything but an approval or a decline

struct Command {
  const Transaction* transaction;
  CLI::App* app;
  std::map<Input, CLI::Option*> options;
};

void AddConnectionOptions(CLI::App& app, ConnectionSettings& settings) {
  app.add_option("--host", settings.host, "host address or name")
      ->envname("POSCTL_HOST")
      ->default_val("127.0.0.1");
  app.add_option("--port", settings.port, "host port")->envname("POSCTL_PORT")->required();
  app.add_option("--mid", settings.mid, "merchant number, 10 digits")
      ->envname("POSCTL_MID")
      ->required();
  app.add_option("--tid", settings.tid, "terminal number, 8 digits")
      ->envname("POSCTL_TID")
      ->required();
  app.add_option("--ownip", settings.ownip,
                 "key text: the terminal's own address; for card and point transactions a "
                 "comma-separated key list selects the secure envelope (keep a key list in "
                 "the environment, not on the command line)")
      ->envname("POSCTL_OWNIP")
      ->default_val("127.0.0.1");
  app.add_flag("--json", settings.json, "print the answer as one JSON object");
}

std::string HelpOf(const Transaction& transaction, const InputOption& option) {
  if (!transaction.referenced) return option.help;
  if (option.input == Input::hostlogkey)
    return "host log key of the transaction to reverse, 18 characters";
  if (option.input == Input::orderid)
    return "order identifier of the transaction to reverse, 24 characters "
           "(instead of --hostlogkey)";
  return option.help;
}

Command AddCommand(CLI::App& app, const Transaction& transaction, ConnectionSettings& settings,
                   TransactionInput& input) {
  Command command{&transaction, app.add_subcommand(transaction.name, transaction.description),
                  {}};
  if (transaction.alias) command.app->alias(transaction.alias);
  AddConnectionOptions(*command.app, settings);
  for (const InputUse& use : transaction.inputs) {
    const InputOption& option = OptionOf(use.input);
    CLI::Option* added = command.app->add_option(std::string("--") + option.name,
                                                 input.*option.member,
                                                 HelpOf(transaction, option));
    if (use.need == Need::required) added->required();
    if (use.need == Need::defaulted && option.fallback) added->default_str(option.fallback);
    command.options[use.input] = added;
  }
  for (const auto& conflict : transaction.conflicts)
    command.options.at(conflict.first)->excludes(command.options.at(conflict.second));
  return command;
}

// Fills what the caller left out: table defaults, a random reqno, a new order
// id, the code that the command stands for, the reference of a reversal.
// Returns an error text, empty when the input is complete.
std::string CompleteInput(const Command& command, TransactionInput& input) {
  const Transaction& transaction = *command.transaction;
  for (const InputUse& use : transaction.inputs) {
    if (use.need != Need::defaulted || command.options.at(use.input)->count() > 0) continue;
    const InputOption& option = OptionOf(use.input);
    if (option.fallback)
      input.*option.member = option.fallback;
    else
      input.*option.member = use.input == Input::reqno ? RandomReqno() : NewOrderId();
  }
  if (transaction.fixedCode) input.trancode = transaction.fixedCode;
  if (transaction.referenced) {
    if (input.hostlogkey.empty() && input.orderid.empty())
      return "--hostlogkey or --orderid is required";
    if (input.hostlogkey.empty()) input.hostlogkey.swap(input.orderid);
  }
  return std::string();
}

// The inputs worth showing with the answer; never CVV2 or keys, the card
// number only masked.
std::vector<NamedText> RequestEcho(const Command& command, const TransactionInput& input) {
  std::vector<NamedText> echo;
  auto uses = [&](Input wanted) { return command.options.count(wanted) > 0; };
  if (uses(Input::ccno)) echo.emplace_back("ccno", MaskCardNumber(input.ccno));
  if (uses(Input::orderid) && !input.orderid.empty()) echo.emplace_back("orderid", input.orderid);
  // with the additional reference the library draws the reqno itself
  if (uses(Input::reqno) && input.extfield.empty()) echo.emplace_back("reqno", input.reqno);
  return echo;
}

// Unexpected words are named only when they hold no digit, so that a card
// number or CVV2 given without its option is not shown.
std::string DescribeExtras(const std::vector<std::string>& extras) {
  std::string text = extras.size() > 1 ? "unexpected arguments: " : "unexpected argument: ";
  for (size_t i = 0; i < extras.size(); ++i) {
    std::string shown = extras[i].substr(0, extras[i].find('='));
    if (i > 0) text += ", ";
    text += shown.find_first_of("0123456789") == std::string::npos ? "'" + shown + "'"
                                                                   : "<value not shown>";
  }
  return text;
}

int Run(int argc, char** argv) {
  CLI::App app{
      "posctl runs one transaction against a card-payment host through the poscomm library "
      "and shows the answer.\nExit status: 0 approved, 1 declined, 2 any other result."};
  app.name("posctl");
  app.set_version_flag("--version", "posctl " POSCOMM_VERSION_STRING);
  app.require_subcommand(1);
  app.allow_extras();

  ConnectionSettings settings;
  TransactionInput input;
  std::vector<Command> commands;
  for (const Transaction& transaction : kTransactions)
    commands.push_back(AddCommand(app, transaction, settings, input));

  const Command* chosen = nullptr;
  auto findChosen = [&] {
    for (const Command& command : commands)
      if (command.app->parsed()) chosen = &command;
  };
  try {
    app.parse(argc, argv);
    findChosen();
    if (!app.remaining(true).empty()) throw CLI::ExtrasError(std::vector<std::string>());
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help);
  } catch (const CLI::CallForVersion& version) {
    return app.exit(version);
  } catch (const CLI::ParseError& error) {
    findChosen();
    std::vector<std::string> extras = app.remaining(true);
    std::cerr << "posctl: " << (extras.empty() ? error.what() : DescribeExtras(extras)) << "\n"
              << "Run 'posctl " << (chosen ? std::string(chosen->transaction->name) + " " : "")
              << "--help' for the options.\n";
    return kOtherOutcome;
  }
  // The texts were copied; keep the card data out of the process's command line.
  for (int i = 1; i < argc; ++i) explicit_bzero(argv[i], strlen(argv[i]));

  std::string problem = CompleteInput(*chosen, input);
  if (!problem.empty()) {
    std::cerr << "posctl: " << problem << "\nRun 'posctl " << chosen->transaction->name
              << " --help' for the options.\n";
    return kOtherOutcome;
  }

  std::vector<NamedText> echo = RequestEcho(*chosen, input);
  int result;
  Answer answer;
  {
    CallBuffers call(settings, input);
    WipeText(input.ccno);
    WipeText(input.cvc);
    WipeText(settings.ownip);
    try {
      result = chosen->transaction->run(call);
    } catch (const MissingExport& missing) {
      std::cerr << "posctl: " << missing.what() << "\n";
      return kOtherOutcome;
    }
    answer = CollectAnswer(*chosen->transaction, call, result, std::move(echo));
  }
  std::string approvedCode;
  for (const NamedText& field : answer.fields)
    if (field.first == "ApprovedCode") approvedCode = field.second;
  std::cout << (settings.json ? AnswerJsonText(answer) + "\n" : AnswerText(answer));
  return ExitStatus(result, approvedCode);
}

}  // namespace
}  // namespace posctl

int main(int argc, char** argv) { return posctl::Run(argc, argv); }
