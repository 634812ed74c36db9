#include "posauto/answer_text.h"

#include <cstdio>

#include "poscomm/util/util.h"

namespace poscomm {

std::string FixedWidth(const std::string& value, size_t width) {
    std::string out = value.substr(0, width);
    out.resize(width, ' ');
    return out;
}

std::string CleanField(const std::string& text) {
    std::string kept = text.substr(0, text.find('\0'));
    const size_t first = kept.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    const size_t last = kept.find_last_not_of(' ');
    return kept.substr(first, last - first + 1);
}

std::string Random3Digits() {
    // poscomm's own per-thread generator, seeded once and never throwing, so
    // two transactions in the same second still send different numbers.
    // Drawing again on 0 keeps 1 to 999 uniform.
    int n = 0;
    while (n == 0) n = RandomNumber(3);
    char text[8];
    std::snprintf(text, sizeof text, "%03d", n);
    return text;
}

void WipeBytes(void* bytes, size_t count) {
    volatile unsigned char* p = static_cast<volatile unsigned char*>(bytes);
    while (count--) *p++ = 0;
}

void WipeText(std::string& text) {
    if (!text.empty()) WipeBytes(&text[0], text.size());
    text.clear();
}

}  // namespace poscomm
