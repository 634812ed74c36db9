#ifndef POSHOST_CARD_NUMBER_CHECK_H
#define POSHOST_CARD_NUMBER_CHECK_H

// The check a real host makes on every card number before it looks further:
// digits only, and a Luhn check digit that fits.

#include <string>

namespace poshost {

// True when `number` (trailing blanks allowed) is all digits and its last
// digit is the Luhn check digit of the others.
bool PassesLuhnCheck(const std::string& number);

}  // namespace poshost

#endif
