#include "tools/posctl/result_codes.h"

#include <cstring>

#include "poscomm/api/poscomm.h"

namespace posctl {

const char* ResultMeaning(const std::string& transaction, int code) {
    return transaction == "koi-inquiry" ? QelKoiInquiryResultText(code) : QelResultText(code);
}

const char* ApprovalMeaning(const char* approvedCode) {
    if (std::strcmp(approvedCode, "1") == 0) return "approved";
    if (std::strcmp(approvedCode, "2") == 0) return "approved with a message";
    if (std::strcmp(approvedCode, "0") == 0) return "declined";
    return "no decision";
}

}  // namespace posctl
