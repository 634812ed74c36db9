#ifndef POSHOST_CONSOLE_CONSOLE_TOKEN_H
#define POSHOST_CONSOLE_CONSOLE_TOKEN_H

// Where the console's token comes from, best first: a file that only its
// owner can read (--console-token-file), the environment
// (POSHOST_CONSOLE_TOKEN), or the command line (--console-token), where any
// local user reads it in the process list.

#include <string>

namespace poshost {

constexpr const char* kConsoleTokenVariable = "POSHOST_CONSOLE_TOKEN";

// The first line of the file, without its line end. Refused: a file that its
// group or others may read or write, one that is not a regular file, and an
// empty or overlong token. False with a reason that names the path.
bool ReadConsoleTokenFile(const std::string& path, std::string& token, std::string& error);

// The token from the file, the variable or the option, at most one of them
// given (a file and a variable too are a mistake). Empty: none.
bool ChooseConsoleToken(const std::string& option, const std::string& file, std::string& token,
                        std::string& error);

}  // namespace poshost

#endif
