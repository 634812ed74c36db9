#include "tools/poshost/wire/frame_keys.h"

#include <cstring>

#include "tools/poshost/wire/secure_wipe.h"

namespace poshost {
namespace {

void PutBasePhrases(const HostKeys& phrases, FrameKeys& keys) {
    SecureWipe(keys.area, sizeof keys.area);
    std::memcpy(keys.area + kTripleDesKeyAt, phrases.phrase24, kTripleDesKeyWidth);
    std::memcpy(keys.area + kThreeWayKeyAt, phrases.phrase12, kThreeWayKeyWidth);
}

int DigitValue(char c) {
    return c - '0';
}

// The three characters of an address text that personalise the keys: the
// last of the first part (c1), the one at twice the first dot's index less
// one (c2: a digit, or a dot) and the last (cl).
struct AddressMarks {
    char c1;
    char c2;
    char cl;
};

AddressMarks MarksOf(const std::string& text) {
    const std::size_t dot = text.find('.');  // 1, 2 or 3
    return {text[dot - 1], text[2 * dot - 1], text.back()};
}

// Triple DES key: the first part's last character at 3 or 4, c2 at 9 and 15
// and cl at 21, each one further on when c1 is above '6'.
void PersonaliseTripleDesKey(unsigned char* key, const AddressMarks& m) {
    const int s = m.c1 > '6' ? 1 : 0;
    key[s == 1 ? 3 : 4] = static_cast<unsigned char>(m.c1);
    key[9 + s] = static_cast<unsigned char>(m.c2);
    key[15 + s] = static_cast<unsigned char>(m.c2);
    key[21 + s] = static_cast<unsigned char>(m.cl);
}

// 3-Way key, in this order (a later write wins). A dot as c2 has the value
// -2 and reaches the last byte of the Triple DES key.
void PersonaliseThreeWayKey(unsigned char* key, const AddressMarks& m) {
    key[DigitValue(m.cl)] = static_cast<unsigned char>(m.c2);
    key[8] = static_cast<unsigned char>(m.cl);
    int position = DigitValue(m.c2);
    if (m.cl == m.c2) position = m.c2 > '6' ? position - 2 : position + 1;
    key[position] = static_cast<unsigned char>(m.c1);
    key[10] = static_cast<unsigned char>(m.c1);
}

// The key text as the terminal's C string holds it: up to a zero byte.
std::string AsText(const std::string& keyText) {
    return std::string(keyText.c_str());
}

}  // namespace

FrameKeys::~FrameKeys() {
    SecureWipe(area, sizeof area);
}

bool IsAddressText(const std::string& text) {
    int parts = 0;
    std::size_t at = 0;
    for (;;) {
        std::size_t digits = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            ++digits;
            ++at;
        }
        if (digits < 1 || digits > 3) return false;
        ++parts;
        if (at == text.size()) return parts == 4;
        if (text[at] != '.' || parts == 4) return false;
        ++at;
    }
}

bool FormMessageKeys(const HostKeys& phrases, const std::string& keyText, FrameKeys& keys) {
    const std::string text = AsText(keyText);
    const bool basePhrasesOnly = text == "1111";
    if (!phrases.HasPhrases() || (!basePhrasesOnly && !IsAddressText(text))) return false;
    PutBasePhrases(phrases, keys);
    if (basePhrasesOnly) return true;
    const AddressMarks marks = MarksOf(text);
    PersonaliseTripleDesKey(keys.area + kTripleDesKeyAt, marks);
    PersonaliseThreeWayKey(keys.area + kThreeWayKeyAt, marks);
    return true;
}

bool FormEnvelopeKeys(const HostKeys& phrases, const std::string& keyText, FrameKeys& keys) {
    std::string text = AsText(keyText);
    if (!phrases.HasPhrases() || text.empty()) {
        SecureWipe(&text[0], text.size());
        return false;
    }
    PutBasePhrases(phrases, keys);
    const std::size_t n = text.size();
    std::memcpy(keys.area + kTripleDesKeyAt, text.data(),
                n < kTripleDesKeyWidth ? n : kTripleDesKeyWidth);
    if (n >= kThreeWayKeyWidth)
        std::memcpy(keys.area + kThreeWayKeyAt, text.data() + n - kThreeWayKeyWidth,
                    kThreeWayKeyWidth);
    else
        std::memcpy(keys.area + kThreeWayKeyAt, text.data(), n);
    SecureWipe(&text[0], text.size());
    return true;
}

}  // namespace poshost
