#ifndef POSCOMM_UTIL_RESPONSE_CODE_TOKEN_H
#define POSCOMM_UTIL_RESPONSE_CODE_TOKEN_H

// The host puts its response code somewhere in its answer text, among words;
// these pick it out. Tokens are separated by runs of ":" and " ".

namespace poscomm {

struct NumericTokenScan {
    bool anyToken = false;  // the text holds at least one token
    bool found = false;     // a token whose value read as a real number is not zero
    char token[5] = {};     // that token's first 4 characters
};

NumericTokenScan ScanNumericTokens(const char* text);

// Writes the first token whose value is not zero, cut to its first 4
// characters, into output (5 bytes); "0999" when there is none. The text is
// not changed.
void FirstNumericToken(const char* text, char* output);

}  // namespace poscomm

#endif
