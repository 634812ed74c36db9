// Character-class checks on plain ASCII ranges; the locale plays no part.

#include "poscomm/util/util.h"

namespace poscomm {
namespace {

// Lower-case a to f is refused: "1F" passes, "1f" does not.
bool IsUpperHex(char c) {
    return IsDecimalDigit(c) || (c >= 'A' && c <= 'F');
}
bool IsLetterOrDigit(char c) {
    return IsDecimalDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsReferenceChar(char c) {
    return IsLetterOrDigit(c) || c == '-' || c == '.' || c == '/' || c == '\\' || c == '_';
}

// A null pointer is no text and fails every check.
template <typename Predicate>
bool AllOf(const char* text, bool emptyPasses, Predicate isMember) {
    if (text == nullptr) return false;
    // An empty text has no character to test, so the caller decides: the digit and hex checks
    // refuse it, the letter-and-digit and reference checks accept it.
    if (*text == '\0') return emptyPasses;
    for (; *text != '\0'; ++text) {
        if (!isMember(*text)) return false;
    }
    return true;
}

}  // namespace

bool IsDigits(const char* text) {
    return AllOf(text, false, IsDecimalDigit);
}
bool IsHexDigits(const char* text) {
    return AllOf(text, false, IsUpperHex);
}
bool IsAlnum(const char* text) {
    return AllOf(text, true, IsLetterOrDigit);
}
bool IsReferenceText(const char* text) {
    return AllOf(text, true, IsReferenceChar);
}
// One pass: a text longer than longest fails whatever follows.
bool IsDigitsOfLength(const char* text, std::size_t shortest, std::size_t longest) {
    if (text == nullptr || *text == '\0') return false;
    std::size_t length = 0;
    for (; text[length] != '\0'; ++length)
        if (length == longest || !IsDecimalDigit(text[length])) return false;
    return length >= shortest;
}

}  // namespace poscomm
