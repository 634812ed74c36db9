/*
 * Tests an expiry text for its shape, then for its month, and words the error. The shape test
 * comes first because the helpers index the characters and compute with them unchecked.
 */
#include "tools/posctl/expiry_check.h"

namespace posctl {
namespace {

const char* const kMonths[] = {"January",   "February", "March",    "April",
                               "May",       "June",     "July",     "August",
                               "September", "October",  "November", "December"};

bool IsMonth(const std::string& two) {
    const int month = (two[0] - '0') * 10 + (two[1] - '0');
    return month >= 1 && month <= 12;
}

// "December 2030: 3012" for YYMM text; the example of a valid expiry.
std::string Example(const std::string& yymm) {
    // The month must be 01 to 12 here, as month - 1 indexes kMonths.
    const int month = (yymm[2] - '0') * 10 + (yymm[3] - '0');
    return std::string(kMonths[month - 1]) + " 20" + yymm.substr(0, 2) + ": " + yymm;
}

}  // namespace

std::string ExpiryProblem(const std::string& expdate) {
    const bool fourDigits =
        expdate.size() == 4 && expdate.find_first_not_of("0123456789") == std::string::npos;
    if (!fourDigits)
        return "--expdate: the expiry is YYMM, four digits, year first (December 2030: 3012)";
    if (IsMonth(expdate.substr(2, 2))) return std::string();
    // Month first, as the card shows it, is read back year first.
    const std::string swapped = expdate.substr(2, 2) + expdate.substr(0, 2);
    // For 1230 the swap gives 3012, shown as December 2030; for 1399 it gives 9913, no month
    // either, so 3012 is the example.
    return "--expdate " + expdate + ": month " + expdate.substr(2, 2) +
           "; the expiry is YYMM, year first (" +
           Example(IsMonth(swapped.substr(2, 2)) ? swapped : "3012") + ")";
}

}  // namespace posctl
