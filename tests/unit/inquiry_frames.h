#ifndef TESTS_UNIT_INQUIRY_FRAMES_H
#define TESTS_UNIT_INQUIRY_FRAMES_H

// Golden host frames for the KOI and VFT message tests. A golden is written
// by hand from "SS" and its four-digit length through the last payload
// byte; Framed() frames it (golden::Framed) and fails the test when the
// hand-written length does not count the whole frame.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/golden_frame.h"

namespace inquiry_test {

// The merchant, terminal and card of the request tests.
constexpr const char* kMid = "0123456789";
constexpr const char* kTid = "12345678";
constexpr const char* kCard = "4543210000000011";

inline std::string Framed(const std::string& fromSS) {
    const std::string whole = golden::Framed(fromSS);
    EXPECT_EQ(std::atoi(fromSS.substr(2, 4).c_str()), static_cast<int>(whole.size()))
        << "golden length field of " << fromSS.substr(0, 6);
    return whole;
}

inline std::string Spaces(size_t count) {
    return std::string(count, ' ');
}

inline std::string Bytes(const char* data, int length) {
    return std::string(data, static_cast<size_t>(length));
}

}  // namespace inquiry_test

#endif
