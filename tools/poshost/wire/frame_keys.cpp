#include "tools/poshost/wire/frame_keys.h"

#include <array>
#include <cstring>

#include "tools/poshost/wire/secure_wipe.h"

namespace poshost {
namespace {

// One character that an address text writes into the key area.
struct KeyWrite {
    std::size_t at;  // key-area position
    char value;
};

// The key rule for an address text of length L whose first dot is at index
// i: c1 = text[i-1], c2 = text[2i-1] (a digit, or a dot), cl = text[L-1], and
// d(x) = x - '0'. The writes come in the rule's order; a later write to a
// position replaces an earlier one.
//   Triple DES key, s = 1 when c1 > '6', else 0:
//     [3 when s = 1, else 4] = c1, [9 + s] = c2, [15 + s] = c2, [21 + s] = cl
//   3-Way key, positions p counted from its start (key area 25 + p):
//     [d(cl)] = c2, [8] = cl,
//     [d(c2) when cl != c2; d(c2) - 2 when equal and c2 > '6'; else d(c2) + 1] = c1,
//     [10] = c1
// A dot as c2 has d = -2: its write lands on key-area position 23, the last
// byte of the Triple DES key.
std::array<KeyWrite, 8> AddressKeyWrites(const std::string& text) {
    const std::size_t i = text.find('.');
    const char c1 = text[i - 1];
    const char c2 = text[2 * i - 1];
    const char cl = text[text.size() - 1];
    const auto d = [](char x) { return static_cast<int>(x) - '0'; };
    const auto threeWay = [](int p) { return static_cast<std::size_t>(kThreeWayKeyAt + p); };

    const std::size_t s = c1 > '6' ? 1 : 0;
    int p3 = d(c2);
    if (cl == c2) p3 = c2 > '6' ? d(c2) - 2 : d(c2) + 1;
    return {{
        {kTripleDesKeyAt + (s == 1 ? 3 : 4), c1},
        {kTripleDesKeyAt + 9 + s, c2},
        {kTripleDesKeyAt + 15 + s, c2},
        {kTripleDesKeyAt + 21 + s, cl},
        {threeWay(d(cl)), c2},
        {threeWay(8), cl},
        {threeWay(p3), c1},
        {threeWay(10), c1},
    }};
}

// Construction of the key area: the 24-character phrase at 0-23 and the
// 12-character phrase at 25-36, each followed by a zero byte.
void PutBasePhrases(const HostKeys& phrases, FrameKeys& keys) {
    SecureWipe(keys.area, sizeof keys.area);
    std::memcpy(keys.area + kTripleDesKeyAt, phrases.phrase24, kTripleDesKeyWidth);
    std::memcpy(keys.area + kThreeWayKeyAt, phrases.phrase12, kThreeWayKeyWidth);
}

// The key text as the terminal's C string holds it: up to a zero byte.
std::string AsText(const std::string& keyText) {
    return std::string(keyText.c_str());
}

bool IsPart(const std::string& part) {
    if (part.empty() || part.size() > 3) return false;
    for (char c : part)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

FrameKeys::~FrameKeys() {
    SecureWipe(area, sizeof area);
}

bool IsAddressText(const std::string& text) {
    // Split at every dot: exactly four parts, each of 1 to 3 digits.
    std::size_t parts = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = text.find('.', start);
        const std::string part = text.substr(start, dot == std::string::npos ? dot : dot - start);
        if (!IsPart(part) || ++parts > 4) return false;
        if (dot == std::string::npos) return parts == 4;
        start = dot + 1;
    }
}

bool FormMessageKeys(const HostKeys& phrases, const std::string& keyText, FrameKeys& keys) {
    const std::string text = AsText(keyText);
    const bool basePhrasesOnly = text == "1111";
    if (!phrases.HasPhrases() || (!basePhrasesOnly && !IsAddressText(text))) return false;
    PutBasePhrases(phrases, keys);
    if (basePhrasesOnly) return true;
    for (const KeyWrite& write : AddressKeyWrites(text))
        keys.area[write.at] = static_cast<unsigned char>(write.value);
    return true;
}

bool FormEnvelopeKeys(const HostKeys& phrases, const std::string& keyText, FrameKeys& keys) {
    std::string text = AsText(keyText);
    if (!phrases.HasPhrases() || text.empty()) {
        SecureWipe(&text[0], text.size());
        return false;
    }
    PutBasePhrases(phrases, keys);
    // The Triple DES key takes the text's first characters, up to 24; the
    // 3-Way key its last 12, or the whole text when it is shorter. What the
    // text does not reach keeps the base phrase.
    const std::size_t n = text.size();
    const std::size_t head = n < kTripleDesKeyWidth ? n : kTripleDesKeyWidth;
    const std::size_t tail = n < kThreeWayKeyWidth ? n : kThreeWayKeyWidth;
    for (std::size_t k = 0; k < head; ++k)
        keys.area[kTripleDesKeyAt + k] = static_cast<unsigned char>(text[k]);
    for (std::size_t k = 0; k < tail; ++k)
        keys.area[kThreeWayKeyAt + k] = static_cast<unsigned char>(text[n - tail + k]);
    SecureWipe(&text[0], text.size());
    return true;
}

}  // namespace poshost
