// The host's key formation against key areas worked out by hand from the key
// rule (not from either side's code), over base phrases whose every byte is
// told apart: "ABCDEFGHIJKLMNOPQRSTUVWX" and "abcdefghijkl". An area is
// written as its Triple DES key, the zero byte, its 3-Way key, the zero byte.

#include "tools/poshost/wire/frame_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tools/poshost/wire/host_keys.h"

namespace {

using poshost::FrameKeys;
using poshost::HostKeys;

HostKeys Phrases() {
    HostKeys phrases;
    std::strcpy(phrases.phrase24, "ABCDEFGHIJKLMNOPQRSTUVWX");
    std::strcpy(phrases.phrase12, "abcdefghijkl");
    return phrases;
}

std::string Area(const std::string& tripleDes, const std::string& threeWay) {
    return tripleDes + '\0' + threeWay + '\0';
}

std::string AreaOf(const FrameKeys& keys) {
    return std::string(reinterpret_cast<const char*>(keys.area), poshost::kKeyAreaSize);
}

struct KeyCase {
    std::string keyText;
    std::string tripleDes;
    std::string threeWay;
};

// Plain mode. c1, c2 and cl are the last character of the first part, the
// character at twice the first dot's index less one, and the last character.
const KeyCase kMessageKeys[] = {
    // The base phrases as they are.
    {"1111", "ABCDEFGHIJKLMNOPQRSTUVWX", "abcdefghijkl"},
    // A zero byte ends the terminal's key text.
    {std::string("1111\0x", 6), "ABCDEFGHIJKLMNOPQRSTUVWX", "abcdefghijkl"},
    // c1 '2', c2 '6', cl '0': [4] [9] [15] [21]; 3-Way [0]=c2 [8]=cl [6]=c1 [10]=c1.
    {"192.168.1.10", "ABCD2FGHI6KLMNO6QRSTU0WX", "6bcdef2h0j2l"},
    // c2 is the dot (first part of one digit): its 3-Way write is key-area 23.
    {"1.2.3.4", "ABCD1FGHI.KLMNO.QRSTU4W1", "abcd.fgh4j1l"},
    // c2 is the dot (three digits, then one).
    {"192.1.2.3", "ABCD2FGHI.KLMNO.QRSTU3W2", "abc.efgh3j2l"},
    // c1 = c2 = '0', cl '1': d(c2) = 0 gets c1.
    {"10.0.0.1", "ABCD0FGHI0KLMNO0QRSTU1WX", "00cdefgh1j0l"},
    // c1 above '6' shifts the Triple DES writes: [3] [10] [16] [22]; cl = c2
    // above '6' puts c1 at d(c2) - 2.
    {"77.77.77.77", "ABC7EFGHIJ7LMNOP7RSTUV7X", "abcde7g77j7l"},
    {"99.9.9.9", "ABC9EFGHIJ9LMNOP9RSTUV9X", "abcdefg9999l"},
    // cl = c2 not above '6' (and c1 '6', not above it either): c1 at d(c2) + 1.
    {"16.6.0.6", "ABCD6FGHI6KLMNO6QRSTU6WX", "abcdef666j6l"},
    {"33.33.33.33", "ABCD3FGHI3KLMNO3QRSTU3WX", "abc33fgh3j3l"},
    // c2 '8': c1 replaces cl at 3-Way position 8.
    {"12.8.0.4", "ABCD2FGHI8KLMNO8QRSTU4WX", "abcd8fgh2j2l"},
    // cl '8': cl replaces c2 (the dot) at 3-Way position 8.
    {"5.66.7.8", "ABCD5FGHI.KLMNO.QRSTU8W5", "abcdefgh8j5l"},
};

TEST(PoshostFrameKeys, FormsTheMessageKeysOfTheKeyRule) {
    const HostKeys phrases = Phrases();
    for (const KeyCase& c : kMessageKeys) {
        SCOPED_TRACE(c.keyText);
        FrameKeys keys;
        ASSERT_TRUE(poshost::FormMessageKeys(phrases, c.keyText, keys));
        EXPECT_EQ(AreaOf(keys), Area(c.tripleDes, c.threeWay));
    }
}

// Enveloped mode: the text's first characters (up to 24) over the Triple DES
// key, its last 12 (or all of a shorter text) over the 3-Way key.
const KeyCase kEnvelopeKeys[] = {
    {"8,chars!", "8,chars!IJKLMNOPQRSTUVWX", "8,chars!ijkl"},
    {"123456789012", "123456789012MNOPQRSTUVWX", "123456789012"},
    // The default key's form, NN,NN,NN,NN,NN,NN,NN,NN: 23 characters.
    {"11,22,33,44,55,66,77,88", "11,22,33,44,55,66,77,88X", ",55,66,77,88"},
    {"0123456789abcdefghijklmnopqrst", "0123456789abcdefghijklmn", "ijklmnopqrst"},
    {std::string("ab\0cd", 5), "abCDEFGHIJKLMNOPQRSTUVWX", "abcdefghijkl"},
};

TEST(PoshostFrameKeys, LaysTheEnvelopeKeyTextOverTheBasePhrases) {
    const HostKeys phrases = Phrases();
    for (const KeyCase& c : kEnvelopeKeys) {
        SCOPED_TRACE(c.keyText);
        FrameKeys keys;
        ASSERT_TRUE(poshost::FormEnvelopeKeys(phrases, c.keyText, keys));
        EXPECT_EQ(AreaOf(keys), Area(c.tripleDes, c.threeWay));
    }
}

TEST(PoshostFrameKeys, RefusesKeyTextsOutsideTheRuleAndLeavesTheKeys) {
    const HostKeys phrases = Phrases();
    const std::string notAddresses[] = {"",       "192.168.1", "192.168.1.1234", "1.2.3.4.5",
                                        "1..2.3", ".1.2.3",    "1.2.3.4.",       "11,22,33",
                                        "1111 ",  "111",       "a.b.c.d",        "1.2.3.-4",
                                        "01111"};
    for (const std::string& keyText : notAddresses) {
        SCOPED_TRACE(keyText);
        EXPECT_FALSE(poshost::IsAddressText(keyText));
        FrameKeys keys;
        std::memset(keys.area, 0x5A, sizeof keys.area);
        EXPECT_FALSE(poshost::FormMessageKeys(phrases, keyText, keys));
        EXPECT_EQ(AreaOf(keys), std::string(poshost::kKeyAreaSize, '\x5A'));
    }
    for (const char* text : {"0.0.0.0", "255.255.255.255", "1.22.333.4"})
        EXPECT_TRUE(poshost::IsAddressText(text)) << text;

    FrameKeys keys;
    std::memset(keys.area, 0x5A, sizeof keys.area);
    EXPECT_FALSE(poshost::FormEnvelopeKeys(phrases, std::string("\0ab", 3), keys));
    EXPECT_FALSE(poshost::FormMessageKeys(HostKeys{}, "1111", keys));
    EXPECT_FALSE(poshost::FormEnvelopeKeys(HostKeys{}, "8,chars!", keys));
    EXPECT_EQ(AreaOf(keys), std::string(poshost::kKeyAreaSize, '\x5A'));
}

}  // namespace
