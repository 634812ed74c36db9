#ifndef POSCOMM_TESTS_RELIABILITY_SECRET_SEARCH_H
#define POSCOMM_TESTS_RELIABILITY_SECRET_SEARCH_H

// Looking for a short secret such as a CVV2 in what a program writes: the
// lines without their heads (the log's time stamp; the trace's time stamp and
// process and thread numbers), whose digits spell three given digits now and
// then, and the digits searched as a number of their own.

#include <sstream>
#include <string>
#include <vector>

namespace poscomm_test {

// Each line of text without its first `heads` space-separated words; a line
// with fewer stays whole.
inline std::vector<std::string> LinesWithoutHeads(const std::string& text, int heads) {
    std::istringstream lines(text);
    std::vector<std::string> result;
    std::string line;
    while (std::getline(lines, line)) {
        std::string::size_type start = 0;
        for (int i = 0; i < heads && start != std::string::npos; ++i) {
            start = line.find(' ', start);
            if (start != std::string::npos) ++start;
        }
        result.push_back(start == std::string::npos ? line : line.substr(start));
    }
    return result;
}

inline std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Whether digits stand in text as a number of their own, not inside a longer one.
inline bool HoldsNumber(const std::string& text, const std::string& digits) {
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    for (auto at = text.find(digits); at != std::string::npos; at = text.find(digits, at + 1)) {
        const auto end = at + digits.size();
        if ((at == 0 || !isDigit(text[at - 1])) && (end == text.size() || !isDigit(text[end])))
            return true;
    }
    return false;
}

}  // namespace poscomm_test

#endif
