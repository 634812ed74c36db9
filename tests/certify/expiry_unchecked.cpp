// posctl's expiry check left out: the posctl of a till that sends whatever
// expiry it is given, for the test of a till that writes it month first.

#include "tools/posctl/expiry_check.h"

namespace posctl {

std::string ExpiryProblem(const std::string&) {
    return std::string();
}

}  // namespace posctl
