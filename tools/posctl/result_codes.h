#ifndef POSCTL_RESULT_CODES_H
#define POSCTL_RESULT_CODES_H

// The result codes that the library's exports return, in words: the texts
// of poscomm.h, for the transaction that was run.

#include <string>

namespace posctl {

// The meaning of `code` after the posctl command `transaction` (the KOI
// inquiry gives two codes meanings of its own); "unknown result code" for a
// value that no export returns.
const char* ResultMeaning(const std::string& transaction, int code);

// The meaning of the approval flag that an exchange leaves in ApprovedCode.
const char* ApprovalMeaning(const char* approvedCode);

}  // namespace posctl

#endif
