#ifndef POSCOMM_UTIL_FAILURE_H
#define POSCOMM_UTIL_FAILURE_H

// How a failure travels inside the library: one value, returned, that holds
// the public result code (QelResult) and the text a caller sees (empty when
// the failure shows none). The library throws no failure; what the standard
// library may throw (out of memory) every export ends as a code.

#include <string>

#include "poscomm/api/poscomm.h"

namespace poscomm {

struct Failure {
    int code = QEL_RESULT_NOTHING_DONE;  // nothing failed
    std::string text;

    bool Failed() const { return code != QEL_RESULT_NOTHING_DONE; }
    // The code in decimal, as ResponseCode shows it.
    std::string CodeText() const { return std::to_string(code); }
};

}  // namespace poscomm

#endif
