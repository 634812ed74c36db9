#ifndef POSCTL_RESULT_CODES_H
#define POSCTL_RESULT_CODES_H

// The result codes that the library's exports return, in words.

namespace posctl {

struct ResultCode {
  int code;
  const char* meaning;
};

// Every code an export can return, in ascending order.
extern const ResultCode kResultCodes[];
extern const int kResultCodeCount;

// The meaning of a code; "unknown result code" for any other value.
const char* ResultMeaning(int code);

// The meaning of the approval flag that an exchange leaves in ApprovedCode.
const char* ApprovalMeaning(const char* approvedCode);

}  // namespace posctl

#endif
