#ifndef POSCTL_EXPIRY_CHECK_H
#define POSCTL_EXPIRY_CHECK_H

// posctl's look at --expdate before the call: the library takes any four
// digits, and a host declines a month that is not 01 to 12, so the commonest
// mistake (month first, as the card shows it) is named before it is sent.

#include <string>

namespace posctl {

// Empty when expdate is YYMM: four digits, the month 01 to 12. Else what is
// wrong, with the expiry written year first. Four digits are echoed (they
// are no valid expiry); any other text is not, as it may be a card number.
std::string ExpiryProblem(const std::string& expdate);

}  // namespace posctl

#endif
