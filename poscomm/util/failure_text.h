#ifndef POSCOMM_UTIL_FAILURE_TEXT_H
#define POSCOMM_UTIL_FAILURE_TEXT_H

// The failure texts of the formatter, the messages and the check rules: fixed texts with
// printf-style placeholders, filled in and kept as a text string.

#include <cstdio>
#include <string>

namespace poscomm {

template <typename... Values>
std::string FailureText(const char* format, Values... values) {
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

}  // namespace poscomm

#endif
