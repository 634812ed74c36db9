// posctl: runs one card-payment host transaction through the poscomm
// library's exported functions and shows the answer.
//
// Exit status: 0 approved, 1 declined (the exchange completed without an
// approval), 2 any other result, a bad argument included.

#include <string.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstring>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "poscomm/api/poscomm.h"
#include "tools/posctl/answer_output.h"
#include "tools/posctl/answer_start.h"
#include "tools/posctl/call_buffers.h"
#include "tools/posctl/card_mask.h"
#include "tools/posctl/expiry_check.h"
#include "tools/posctl/input_rules.h"
#include "tools/posctl/setup_check.h"
#include "tools/posctl/transactions.h"
#include "tools/posctl/wait_display.h"

namespace posctl {
namespace {

constexpr int kOtherOutcome = 2;  // the exit status of anything but an approval or a decline

// Each command keeps its own settings and inputs: the options of all
// commands bound to one set of variables let the environment's values of the
// commands not chosen overwrite what the command line gave.
struct Command {
    const Transaction* transaction;
    CLI::App* app;
    std::map<Input, CLI::Option*> options;
    std::unique_ptr<ConnectionSettings> settings;
    std::unique_ptr<TransactionInput> input;
    std::vector<std::pair<CLI::Option*, std::string>> required;  // with the name to report
};

// A connection setting: the command line, else its environment variable,
// else the default.
struct ConnectionOption {
    const char* name;
    const char* variable;
    std::string ConnectionSettings::*member;
    const char* fallback;  // nullptr: required
    const char* help;
};

const ConnectionOption kConnectionOptions[] = {
    {"host", "POSCTL_HOST", &ConnectionSettings::host, "127.0.0.1", "host address or name"},
    {"port", "POSCTL_PORT", &ConnectionSettings::port, nullptr, "host port"},
    {"mid", "POSCTL_MID", &ConnectionSettings::mid, nullptr, "merchant number, 10 digits"},
    {"tid", "POSCTL_TID", &ConnectionSettings::tid, nullptr, "terminal number, 8 digits"},
    {"ownip", "POSCTL_OWNIP", &ConnectionSettings::ownip, "127.0.0.1",
     "key text: the terminal's own address; for card and point transactions a "
     "comma-separated key list selects the secure envelope (keep a key list in the "
     "environment, not on the command line)"},
};

void AddConnectionOptions(Command& command) {
    for (const ConnectionOption& option : kConnectionOptions) {
        CLI::Option* added = command.app->add_option(
            std::string("--") + option.name, (*command.settings).*option.member, option.help);
        added->envname(option.variable);
        if (option.fallback)
            added->default_val(option.fallback);
        else
            command.required.emplace_back(
                added, std::string("--") + option.name + " (or " + option.variable + ")");
    }
    command.app->add_flag("--json", command.settings->json, "print the answer as one JSON object");
}

std::string HelpOf(const Transaction& transaction, const InputOption& option) {
    if (transaction.authcodeWithHostlogkey && option.input == Input::authcode)
        return "authorisation code of the transaction to reverse, 6 characters; required with "
               "--hostlogkey, not with --orderid";
    if (!transaction.referenced) return option.help;
    if (option.input == Input::hostlogkey)
        return "host log key of the transaction to reverse, 18 characters";
    if (option.input == Input::orderid)
        return "order identifier of the transaction to reverse, 24 characters "
               "(instead of --hostlogkey)";
    return option.help;
}

Command AddCommand(CLI::App& app, const Transaction& transaction) {
    Command command{&transaction,
                    app.add_subcommand(transaction.name, transaction.description),
                    {},
                    std::make_unique<ConnectionSettings>(),
                    std::make_unique<TransactionInput>(),
                    {}};
    if (transaction.alias) command.app->alias(transaction.alias);
    if (transaction.example)
        command.app->footer(std::string("Example:\n  ") + transaction.example + "\n");
    AddConnectionOptions(command);
    for (const InputUse& use : transaction.inputs) {
        const InputOption& option = OptionOf(use.input);
        std::string help = HelpOf(transaction, option);
        if (use.need == Need::required) help += " (required)";
        CLI::Option* added = command.app->add_option(std::string("--") + option.name,
                                                     (*command.input).*option.member, help);
        // Checked after parsing, so that every missing one is named at once.
        if (use.need == Need::required) command.required.emplace_back(added, added->get_name());
        if (use.need == Need::defaulted && option.fallback) added->default_str(option.fallback);
        command.options[use.input] = added;
    }
    for (const auto& conflict : transaction.conflicts)
        command.options.at(conflict.first)->excludes(command.options.at(conflict.second));
    return command;
}

// Every required input that is missing, named as the user gives it: the
// required options, the reference of a reversal, and the authorisation code
// that goes with a host log key. Empty when none is missing.
std::string MissingOptions(const Command& command, const TransactionInput& input) {
    const Transaction& transaction = *command.transaction;
    struct Missing {
        std::string name;   // in a list
        std::string alone;  // the whole sentence when it is the only one
    };
    std::vector<Missing> missing;
    for (const auto& required : command.required)
        if (required.first->count() == 0 && required.first->empty())
            missing.push_back({required.second, required.second + " is required"});
    if (transaction.referenced) {
        if (input.hostlogkey.empty() && input.orderid.empty())
            missing.push_back(
                {"one of --hostlogkey or --orderid", "--hostlogkey or --orderid is required"});
        else if (transaction.authcodeWithHostlogkey && !input.hostlogkey.empty() &&
                 input.authcode.empty())
            missing.push_back({"--authcode (with --hostlogkey, not with --orderid)",
                               "--authcode is required with --hostlogkey (not with --orderid)"});
    }
    if (missing.empty()) return std::string();
    if (missing.size() == 1) return missing[0].alone;
    std::string text;
    for (size_t i = 0; i < missing.size(); ++i)
        text += (i == 0 ? "" : i + 1 == missing.size() ? " and " : ", ") + missing[i].name;
    return text + " are required";
}

// Fills what the caller left out: table defaults, a random reqno, a new order
// id, the code that the command stands for, the reference of a reversal.
// Returns an error text, empty when the input is complete.
std::string CompleteInput(const Command& command, TransactionInput& input) {
    const Transaction& transaction = *command.transaction;
    std::string missing = MissingOptions(command, input);
    if (!missing.empty()) return missing;
    for (const InputUse& use : transaction.inputs) {
        if (use.need != Need::defaulted || command.options.at(use.input)->count() > 0) continue;
        const InputOption& option = OptionOf(use.input);
        if (option.fallback)
            input.*option.member = option.fallback;
        else
            input.*option.member = use.input == Input::reqno ? RandomReqno() : NewOrderId();
    }
    if (transaction.fixedCode) input.trancode = transaction.fixedCode;
    if (transaction.referenced && input.hostlogkey.empty()) input.hostlogkey.swap(input.orderid);
    return std::string();
}

// The inputs worth showing with the answer; never CVV2 or keys, the card
// number only masked.
std::vector<NamedText> RequestEcho(const Command& command, const TransactionInput& input) {
    std::vector<NamedText> echo;
    auto uses = [&](Input wanted) { return command.options.count(wanted) > 0; };
    if (uses(Input::ccno)) echo.emplace_back("ccno", MaskCardNumber(input.ccno));
    // a reversal's reference (the library reads it from hostlogkey), named as it was given
    if (command.transaction->referenced)
        echo.emplace_back(
            command.options.at(Input::orderid)->count() > 0 ? "orderid" : "hostlogkey",
            input.hostlogkey);
    else if (uses(Input::orderid) && !input.orderid.empty())
        echo.emplace_back("orderid", input.orderid);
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

// The edit distance of two words (insertions, deletions, substitutions and
// swaps of neighbours count one each).
size_t Distance(const std::string& a, const std::string& b) {
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

bool IsCommand(const std::string& word) {
    for (const Transaction& transaction : kTransactions)
        if (word == transaction.name || (transaction.alias && word == transaction.alias))
            return true;
    return false;
}

// "unknown command WORD", with the nearest command when one is close; a word
// with a digit is not shown (it may be a card number without its option).
std::string UnknownCommand(const std::string& word) {
    if (word.find_first_of("0123456789") != std::string::npos)
        return "unknown command <value not shown>; run 'posctl help' for the commands";
    std::vector<std::string> nearest;  // the commands it begins, else the closest one
    size_t best = 3;                   // at most two edits away
    for (const Transaction& transaction : kTransactions)
        if (std::string(transaction.name).rfind(word, 0) == 0) nearest.push_back(transaction.name);
    for (const Transaction& transaction : kTransactions)
        for (const char* name : {transaction.name, transaction.alias})
            if (nearest.size() != 1 && name && Distance(word, name) < best) {
                best = Distance(word, name);
                nearest = {name};
            }
    if (nearest.empty()) return "unknown command " + word + "; run 'posctl help' for the commands";
    std::string names;
    for (size_t i = 0; i < nearest.size(); ++i)
        names += (i == 0 ? "" : i + 1 == nearest.size() ? " or " : ", ") + nearest[i];
    return "unknown command " + word + "; did you mean " + names + "?";
}

int Run(int argc, char** argv) {
    CLI::App app{
        "posctl runs one transaction against a card-payment host through the poscomm library "
        "and shows the answer.\nExit status: 0 approved, 1 declined, 2 any other result."};
    app.name("posctl");
    app.set_version_flag("--version", "posctl " POSCOMM_VERSION_STRING);
    app.require_subcommand(1);
    app.allow_extras();

    std::vector<Command> commands;
    for (const Transaction& transaction : kTransactions)
        commands.push_back(AddCommand(app, transaction));

    // "posctl help [COMMAND]" is "posctl [COMMAND] --help".
    std::vector<char*> arguments(argv, argv + argc);
    char helpFlag[] = "--help";
    if (argc >= 2 && std::strcmp(argv[1], "help") == 0) {
        if (argc >= 3 && argv[2][0] != '-' && !IsCommand(argv[2])) {
            std::cerr << "posctl: " << UnknownCommand(argv[2]) << "\n";
            return kOtherOutcome;
        }
        arguments.erase(arguments.begin() + 1);
        arguments.push_back(helpFlag);
    }

    const Command* chosen = nullptr;
    auto findChosen = [&] {
        for (const Command& command : commands)
            if (command.app->parsed()) chosen = &command;
    };
    try {
        app.parse(static_cast<int>(arguments.size()), arguments.data());
        findChosen();
        if (!app.remaining(true).empty()) throw CLI::ExtrasError(std::vector<std::string>());
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForVersion& version) {
        return app.exit(version);
    } catch (const CLI::ParseError& error) {
        findChosen();
        std::vector<std::string> extras = app.remaining(true);
        if (!chosen && !extras.empty() && extras[0].rfind("-", 0) != 0) {
            std::cerr << "posctl: " << UnknownCommand(extras[0]) << "\n";
            return kOtherOutcome;
        }
        std::cerr << "posctl: " << (extras.empty() ? error.what() : DescribeExtras(extras)) << "\n"
                  << "Run 'posctl " << (chosen ? std::string(chosen->transaction->name) + " " : "")
                  << "--help' for the options.\n";
        return kOtherOutcome;
    }
    // The texts were copied; keep the card data out of the process's command line.
    for (int i = 1; i < argc; ++i) explicit_bzero(argv[i], strlen(argv[i]));

    ConnectionSettings& settings = *chosen->settings;
    TransactionInput& input = *chosen->input;
    std::string problem = CompleteInput(*chosen, input);
    const auto expiry = chosen->options.find(Input::expdate);
    if (problem.empty() && expiry != chosen->options.end() && expiry->second->count() > 0)
        problem = ExpiryProblem(input.expdate);
    if (problem.empty() && !chosen->transaction->envelopeAllowed &&
        settings.ownip.find(',') != std::string::npos)
        problem = std::string("the ") + chosen->transaction->name +
                  " transaction runs only in the plain mode: --ownip (or POSCTL_OWNIP) must be "
                  "the terminal's own address, not a key list";
    if (!problem.empty()) {
        std::cerr << "posctl: " << problem << "\nRun 'posctl " << chosen->transaction->name
                  << " --help' for the options.\n";
        return kOtherOutcome;
    }

    // Looked at before the call: what the library will find in its key
    // configuration, named without any value.
    const bool enveloped = settings.ownip.find(',') != std::string::npos;
    const std::string keyProblem = KeyConfigurationProblem(enveloped);
    std::vector<NamedText> echo = RequestEcho(*chosen, input);
    std::vector<std::string> notes;
    const auto& outputs = chosen->transaction->outputs;
    const bool withoutMessages =
        !input.extfield.empty() &&
        std::find(outputs.begin(), outputs.end(), Output::messages) != outputs.end();
    if (withoutMessages)
        notes.push_back(
            "with --extfield the card export without campaign messages and extReply "
            "(Qel_CCExTransaction) is used: the answer's messages are not shown");
    int result;
    std::string answerStart;  // the peer's first bytes
    Answer answer;
    // Before the call, which reads the library's trace setting.
    WaitDisplay waiting(!settings.json && ::isatty(STDERR_FILENO) == 1, settings.host,
                        settings.port);
    {
        CallBuffers call(settings, input);
        WipeText(input.ccno);
        WipeText(input.cvc);
        WipeText(settings.ownip);
        try {
            waiting.Start();
            WatchAnswerStart();
            result = chosen->transaction->run(call);
            answerStart = AnswerStart();
            ForgetAnswerStart();
            waiting.Stop();
        } catch (const MissingExport& missing) {
            waiting.Stop();
            std::cerr << "posctl: " << missing.what() << "\n";
            return kOtherOutcome;
        }
        answer = CollectAnswer(*chosen->transaction, call, result, std::move(echo));
    }
    if (withoutMessages) {
        answer.hasMessages = false;
        answer.messages.clear();
        answer.fields.erase(
            std::remove_if(answer.fields.begin(), answer.fields.end(),
                           [](const NamedText& f) { return f.first == "extReply"; }),
            answer.fields.end());
    }
    const std::string rule = InputRuleText(*chosen->transaction, result);
    if (!rule.empty()) notes.push_back(rule);
    // An exchange that went wrong after connecting: is the peer a host at all?
    const int afterConnecting[] = {QEL_RESULT_ANSWER_LRC_FAILED, QEL_RESULT_ENVELOPE_NOT_DECIPHERED,
                                   QEL_RESULT_RECEIVE_FAILED, QEL_RESULT_NO_ANSWER,
                                   QEL_RESULT_ANSWER_NOT_PARSED};
    if (std::find(std::begin(afterConnecting), std::end(afterConnecting), result) !=
        std::end(afterConnecting))
        answer.notAHost = NotAHostAnswer(answerStart, settings.host, settings.port);
    // A peer's text can pass the library's one-byte check of a deciphered
    // answer (one key in 256 or so): the library then reads the garbage as a
    // decline. A host's cipher frame never starts with text, so the answer's
    // fields are none of a host's and there is no decision to show.
    if (result == QEL_RESULT_EXCHANGE_COMPLETED) {
        answer.notAHost = NotAHostAnswer(answerStart, settings.host, settings.port);
        if (!answer.notAHost.empty()) {
            answer.fields.clear();
            answer.messages.clear();
            answer.campaigns.clear();
            answer.hasMessages = answer.hasCampaigns = false;
            notes.push_back(
                "the library took the peer's bytes for a host's answer: deciphered, they happened "
                "to pass its check; no host made a decision");
        }
    }
    WipeText(answerStart);
    if (result == QEL_RESULT_RECEIVE_FAILED && answer.notAHost.empty())
        notes.push_back(
            "the host closed the connection without an answer: right after the request went out "
            "this often means that the two sides' keys differ (the host's log then says \"no key "
            "text opens the request\")");
    if (result == QEL_RESULT_NOT_ENCIPHERED)
        notes.push_back(keyProblem.empty()
                            ? "the library keys are configured; the cipher refused the key text "
                              "(--ownip or POSCTL_OWNIP)"
                            : keyProblem);
    if (result == QEL_RESULT_NO_CONNECTION)
        notes.push_back(ConnectionProblem(settings.host, settings.port));
    answer.notes = std::move(notes);
    std::string approvedCode;
    for (const NamedText& field : answer.fields)
        if (field.first == "ApprovedCode") approvedCode = field.second;
    std::cout << (settings.json ? AnswerJsonText(answer) + "\n" : AnswerText(answer));
    if (!answer.notAHost.empty()) return kOtherOutcome;  // no host decided
    return ExitStatus(result, approvedCode);
}

}  // namespace
}  // namespace posctl

int main(int argc, char** argv) {
    return posctl::Run(argc, argv);
}
