#ifndef POSCTL_SETUP_CHECK_H
#define POSCTL_SETUP_CHECK_H

// posctl's own look at what a failed call depended on, so that 105 and 113
// say what to change: the library's key configuration (which variable or key
// file gives each value, which one is missing or malformed — never a value)
// and the host's port (refused, silent, or a name that is not known).

#include <string>

namespace posctl {

// Empty when the environment or the key file give every value the call
// needs (the default envelope key only when `enveloped`); else what is
// missing or malformed and where posctl looked.
std::string KeyConfigurationProblem(bool enveloped);

// Whether the key file that the library reads has a trace line.
bool KeyFileNamesATrace();

// One connection attempt to host:port of its own (3 s at most), in words.
std::string ConnectionProblem(const std::string& host, const std::string& port);

}  // namespace posctl

#endif
