/*
 * Turns pairs of hex digits into bytes and bytes into pairs of capital hex digits, so that test
 * tables can hold binary values as text.
 */
#ifndef POSCOMM_TESTS_SUPPORT_HEX_H
#define POSCOMM_TESTS_SUPPORT_HEX_H

// Hex texts to bytes and back, for known-answer tables.

#include <string>
#include <vector>

namespace poscomm {
namespace test {

inline std::vector<unsigned char> FromHex(const std::string& hex) {
    // Bit 0x20 folds capitals to small letters, so 'A' and 'a' both give 10. Nothing checks that
    // the character is a hex digit.
    auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    std::vector<unsigned char> bytes;
    // An odd last digit is dropped, and an empty text gives no bytes.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
    return bytes;
}

inline std::string ToHex(const std::vector<unsigned char>& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

}  // namespace test
}  // namespace poscomm

#endif
