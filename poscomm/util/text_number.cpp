// The standard text-to-number conversions, written out so that neither the
// locale's decimal point nor its white-space table changes what they read.
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "poscomm/util/util.h"

namespace poscomm {
namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

const char* SkipSpace(const char* text) {
    while (IsSpace(*text)) ++text;
    return text;
}

}  // namespace

long TextToInt(const char* text) {
    if (text == nullptr) return 0;
    const char* p = SkipSpace(text);
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    // Accumulate as a negative number, whose range is the larger one; an
    // overflowing text saturates like strtol does.
    long value = 0;
    for (; IsDecimalDigit(*p); ++p) {
        const int digit = *p - '0';
        if (value < (LONG_MIN + digit) / 10) {
            return negative ? LONG_MIN : LONG_MAX;
        }
        value = value * 10 - digit;
    }
    if (negative) return value;
    return value == LONG_MIN ? LONG_MAX : -value;
}

double TextToDouble(const char* text) {
    if (text == nullptr) return 0.0;
    const char* p = SkipSpace(text);
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');

    // Find the longest decimal number: digits, optional fraction, optional
    // exponent (taken only when it has digits).
    const char* start = p;
    long integerDigits = 0;
    while (IsDecimalDigit(*p)) ++p, ++integerDigits;
    long fractionDigits = 0;
    if (*p == '.') {
        const char* q = p + 1;
        while (IsDecimalDigit(*q)) ++q, ++fractionDigits;
        if (integerDigits + fractionDigits > 0) p = q;
    }
    if (integerDigits + fractionDigits == 0) return 0.0;
    long exponent = 0;
    bool scaled = false;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        if (*q == '+' || *q == '-') ++q;
        if (IsDecimalDigit(*q)) {
            exponent = TextToInt(p + 1);
            scaled = true;
            while (IsDecimalDigit(*q)) ++q;
            p = q;
        }
    }

    // A whole number of up to 15 digits is exact in a double: the same value
    // the general conversion gives, at a fraction of its cost.
    if (!scaled && fractionDigits == 0 && integerDigits <= 15) {
        long long whole = 0;
        for (const char* d = start; d != start + integerDigits; ++d)
            whole = whole * 10 + (*d - '0');
        const double value = static_cast<double>(whole);
        return negative ? -value : value;
    }

    double value = 0.0;
    const std::from_chars_result result =
        std::from_chars(start, p, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large gives infinity, too small gives zero, as strtod does.
        const bool tooLarge = integerDigits > 0 && exponent > -integerDigits;
        value = tooLarge ? HUGE_VAL : 0.0;
    } else if (result.ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

}  // namespace poscomm
