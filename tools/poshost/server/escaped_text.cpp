/*
 * Rewrites bytes that could break a log line as \xHH. EscapedText is for single request values;
 * OneLine is for whole lines and leaves backslashes alone, so values already escaped are not
 * escaped twice.
 */
#include "tools/poshost/server/escaped_text.h"

namespace poshost {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void AppendHex(std::string& out, unsigned char byte) {
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
}

}  // namespace

std::string EscapedText(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Doubled so that a backslash the terminal sent cannot be mistaken for the start of an
        // escape.
        if (byte == '\\')
            out += "\\\\";
        else if (byte >= 0x20 && byte < 0x7F)
            out += c;
        else
            AppendHex(out, byte);
    }
    return out;
}

std::string OneLine(const std::string& line) {
    std::string out;
    out.reserve(line.size());
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            AppendHex(out, byte);
        else
            out += c;
    }
    return out;
}

}  // namespace poshost
