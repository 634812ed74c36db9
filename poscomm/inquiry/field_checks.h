#ifndef POSCOMM_INQUIRY_FIELD_CHECKS_H
#define POSCOMM_INQUIRY_FIELD_CHECKS_H

// The field rules that the VFT requests share.

#include <string>

namespace poscomm {

// One or two digits whose value is at least 2.
bool IsInstalmentCount(const char* text);
// The count as a request sends it: one digit gets a "0" in front; any other
// text stays as it is.
std::string InstalmentCountAsSent(const char* text);

}  // namespace poscomm

#endif
