#include "poscomm/util/response_code_token.h"

#include <cstring>

#include "poscomm/util/util.h"

namespace poscomm {

namespace {

bool IsSeparator(char c) {
    return c == ':' || c == ' ';
}

bool IsWhiteSpace(char c) {
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

NumericTokenScan ScanNumericTokens(const char* text) {
    NumericTokenScan scan;
    if (!text) return scan;
    const char* p = text;
    while (*p) {
        while (*p && IsSeparator(*p)) ++p;
        if (!*p) break;
        const char* begin = p;
        bool printable = false;
        while (*p && !IsSeparator(*p)) printable |= !IsWhiteSpace(*p++);
        scan.anyToken = true;
        // A number ends at a separator, so reading in place reads just this
        // token; a token of white space alone would let the reading run on.
        if (printable && TextToDouble(begin) != 0.0) {
            const size_t length = static_cast<size_t>(p - begin);
            const size_t kept = length < 4 ? length : 4;
            std::memcpy(scan.token, begin, kept);
            scan.token[kept] = '\0';
            scan.found = true;
            break;
        }
    }
    return scan;
}

void FirstNumericToken(const char* text, char* output) {
    if (!output) return;
    const NumericTokenScan scan = ScanNumericTokens(text);
    std::strcpy(output, scan.found ? scan.token : "0999");
}

}  // namespace poscomm
