// The four cipher entry points: how each forms its keys from the key text,
// what it refuses, and that it runs the frame transform with those keys.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "poscomm/cipher/cipher.h"
#include "poscomm/cipher/cipher_context.h"
#include "poscomm/cipher/key_formation.h"
#include "poscomm/cipher/keyed_entry_points.h"
#include "support/test_keys.h"

namespace poscomm {
namespace {

using Frame = std::vector<unsigned char>;

// Base phrases whose letters show each key position.
const char kBase24[] = "ABCDEFGHIJKLMNOPQRSTUVWX";
const char kBase12[] = "abcdefghijkl";
const LibraryKeys kLetterKeys = {kBase24, kBase12, nullptr};
constexpr int kRefused = QEL_RESULT_NOT_ENCIPHERED;

Frame PatternFrame(unsigned seed) {
    Frame frame(kCipherFrameSize);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<unsigned char>((i * 37 + seed * 11 + (i >> 4)) & 0xff);
    return frame;
}

// The frame transform keyed directly by two phrases, for comparison.
Frame TransformWith(const char* key24, const char* key12, const Frame& frame,
                    CipherDirection direction) {
    CCipherContext context(key24, key12);
    Frame out = frame;
    if (direction == CipherDirection::kEncrypt) {
        context.EncryptFrame(out.data());
    } else {
        context.DecryptFrame(out.data());
    }
    return out;
}

std::string KeyAreaText(const unsigned char* keyArea) {
    return std::string(reinterpret_cast<const char*>(keyArea), kKeyAreaSize);
}

std::string ExpectedKeyArea(const char* key24, const char* key12) {
    return std::string(key24, 24) + '\0' + std::string(key12, 12) + '\0';
}

// A key text, and the Triple DES and 3-Way keys it must give over the letter
// phrases.
struct KeyCase {
    const char* keyText;
    const char* key24;
    const char* key12;
};

// Checks the key area the formation leaves, and that the entry point enciphers
// and deciphers with exactly those keys.
template <typename FormKeys, typename Run>
void ExpectKeys(const KeyCase& c, FormKeys formKeys, Run run) {
    SCOPED_TRACE(std::string("key text \"") + c.keyText + "\"");
    CCipherContext context(kBase24, kBase12);
    formKeys(context.keyArea, c.keyText);
    EXPECT_EQ(KeyAreaText(context.keyArea), ExpectedKeyArea(c.key24, c.key12));

    const Frame plain = PatternFrame(1);
    Frame frame = plain;
    run(CipherDirection::kEncrypt, c.keyText, frame.data(), frame.data());
    EXPECT_TRUE(frame == TransformWith(c.key24, c.key12, plain, CipherDirection::kEncrypt));
    run(CipherDirection::kDecrypt, c.keyText, frame.data(), frame.data());
    EXPECT_TRUE(frame == plain);
}

// c1 = last character of the first part, c2 = the character at 2i-1 (i the
// first dot's index), cl = the last character. Worked out by hand from the
// personalisation rules.
const KeyCase kMessageKeys[] = {
    // c1 '2' (not above '6'), c2 '6', cl '0'.
    {"192.168.1.10", "ABCD2FGHI6KLMNO6QRSTU0WX", "6bcdef2h0j2l"},
    // c2 is the dot (one-character first part): c1 lands on the last Triple DES byte.
    {"1.2.3.4", "ABCD1FGHI.KLMNO.QRSTU4W1", "abcd.fgh4j1l"},
    // c2 is the dot (three-character first part, one-character second part).
    {"192.1.2.3", "ABCD2FGHI.KLMNO.QRSTU3W2", "abc.efgh3j2l"},
    // c2 a digit, first part of two characters.
    {"10.0.0.1", "ABCD0FGHI0KLMNO0QRSTU1WX", "00cdefgh1j0l"},
    // c1 above '6' moves every Triple DES write one place on.
    {"87.65.4.3", "ABC7EFGHIJ6LMNOP6RSTUV3X", "abc6ef7h3j7l"},
    {"7.7.7.7", "ABC7EFGHIJ.LMNOP.RSTUV77", "abcdefg.7j7l"},
    {"6.7.8.9", "ABCD6FGHI.KLMNO.QRSTU9W6", "abcdefgh9.6l"},
    // cl equal to c2: above '6' c1 goes two places back, else one place on.
    {"10.8.0.8", "ABCD0FGHI8KLMNO8QRSTU8WX", "abcdef0h8j0l"},
    {"10.3.0.3", "ABCD0FGHI3KLMNO3QRSTU3WX", "abc30fgh3j0l"},
    // cl '8': the write of cl at 8 replaces the write of c2 at d(cl).
    {"10.5.0.8", "ABCD0FGHI5KLMNO5QRSTU8WX", "abcde0gh8j0l"},
    // "1111" keeps the base phrases.
    {"1111", kBase24, kBase12},
};

TEST(MessageCipher, PersonalisesTheKeysFromTheAddressText) {
    for (const KeyCase& c : kMessageKeys) {
        ExpectKeys(
            c,
            [](unsigned char* keyArea, const char* text) {
                if (std::strcmp(text, "1111") == 0) return;
                PersonaliseKey24(keyArea, text);
                PersonaliseKey12(keyArea, text);
            },
            [](CipherDirection direction, const char* text, const unsigned char* in,
               unsigned char* out) {
                EXPECT_FALSE(RunMessageCipher(kLetterKeys, direction, text, in, out).Failed());
            });
    }
}

// What the key text overlays, first 24 and last 12 characters at most.
const KeyCase kEnvelopeKeys[] = {
    {"0123456789abcdefghijKLMNOPQRST", "0123456789abcdefghijKLMN", "ijKLMNOPQRST"},
    {"12345678", "12345678IJKLMNOPQRSTUVWX", "12345678ijkl"},
    {"Z", "ZBCDEFGHIJKLMNOPQRSTUVWX", "Zbcdefghijkl"},
    {"12345678901", "12345678901LMNOPQRSTUVWX", "12345678901l"},
    {"123456789012", "123456789012MNOPQRSTUVWX", "123456789012"},
    {"11,22,33,44,55,66,77,88", "11,22,33,44,55,66,77,88X", ",55,66,77,88"},
    {"abcdefghijklmnopqrstuvwx", "abcdefghijklmnopqrstuvwx", "mnopqrstuvwx"},
};

TEST(EnvelopeCipher, LaysTheKeyTextOverTheBasePhrases) {
    for (const KeyCase& c : kEnvelopeKeys) {
        ExpectKeys(
            c, [](unsigned char* keyArea, const char* text) { OverlayEnvelopeKey(keyArea, text); },
            [](CipherDirection direction, const char* text, const unsigned char* in,
               unsigned char* out) {
                EXPECT_FALSE(RunEnvelopeCipher(kLetterKeys, direction, text, in, out).Failed());
            });
    }
}

// --- the public entry points, keyed by the test program's library keys -----

TEST(MessageCipher, AddressKeyDeciphersWithTheSameAddressOnly) {
    const Frame plain = PatternFrame(2);
    Frame sent(kCipherFrameSize);
    ASSERT_FALSE(EncryptMessage("192.168.1.10", plain.data(), sent.data()).Failed());
    EXPECT_FALSE(sent == plain);

    Frame back(kCipherFrameSize);
    EXPECT_FALSE(DecryptMessage("192.168.1.10", sent.data(), back.data()).Failed());
    EXPECT_TRUE(back == plain);
    EXPECT_FALSE(DecryptMessage("192.168.1.11", sent.data(), back.data()).Failed());
    EXPECT_FALSE(back == plain);
}

TEST(MessageCipher, BaseKeyTextUsesTheConfiguredPhrasesInBothDirections) {
    const Frame plain = PatternFrame(3);
    Frame frame = plain;  // in place, as the drivers call it
    ASSERT_FALSE(EncryptMessage("1111", frame.data(), frame.data()).Failed());
    EXPECT_TRUE(frame == TransformWith(test::kTestPhrase24, test::kTestPhrase12, plain,
                                       CipherDirection::kEncrypt));
    EXPECT_FALSE(DecryptMessage("1111", frame.data(), frame.data()).Failed());
    EXPECT_TRUE(frame == plain);
}

TEST(MessageCipher, RefusesAnythingButTheBaseTextOrFourPartsOfOneToThreeDigits) {
    const char* refused[] = {"",           "192.168.1", "192.168.1.1234", "1.2.3.4.5",
                             "10.0.0.1,x", "1,2,3,4",   "a.b.c.d",        ".1.2.3",
                             "1..2.3",     "1.2.3.",    " 1.2.3.4",       "1.2.3.4 ",
                             "11111",      "111",       "1.2.3.-4",       "1234.1.1.1"};
    const Frame plain = PatternFrame(4);
    for (const char* text : refused) {
        Frame out(kCipherFrameSize, 0xA5);
        EXPECT_EQ(EncryptMessage(text, plain.data(), out.data()).code, kRefused)
            << '"' << text << '"';
        EXPECT_EQ(DecryptMessage(text, plain.data(), out.data()).code, kRefused)
            << '"' << text << '"';
        EXPECT_TRUE(out == Frame(kCipherFrameSize, 0xA5)) << "output touched for " << text;
        EXPECT_EQ(CheckMessageKey(ReadKeyText(text)).code, kRefused) << text;
    }
    for (const char* text : {"1111", "10.0.0.1"})
        EXPECT_FALSE(CheckMessageKey(ReadKeyText(text)).Failed()) << text;
    Frame out(kCipherFrameSize);
    EXPECT_EQ(EncryptMessage(nullptr, plain.data(), out.data()).code, kRefused);
    EXPECT_EQ(DecryptMessage(nullptr, plain.data(), out.data()).code, kRefused);
}

TEST(MessageCipher, AcceptsAddressTextsOfSevenToFifteenCharacters) {
    for (const char* text : {"0.0.0.0", "255.255.255.255", "999.999.999.999", "01.002.3.4"})
        EXPECT_TRUE(IsAddressText(text)) << text;
}

TEST(EnvelopeCipher, RoundTrips) {
    const Frame plain = PatternFrame(5);
    Frame frame = plain;
    ASSERT_FALSE(EncryptEnvelope("12,34,56,78,90,12,34,56", frame.data(), frame.data()).Failed());
    EXPECT_FALSE(frame == plain);
    EXPECT_FALSE(DecryptEnvelope("12,34,56,78,90,12,34,56", frame.data(), frame.data()).Failed());
    EXPECT_TRUE(frame == plain);
}

TEST(EnvelopeCipher, RefusesANullOrEmptyKeyTextAndTouchesNothing) {
    const Frame plain = PatternFrame(6);
    for (const char* text : {static_cast<const char*>(nullptr), ""}) {
        Frame out(kCipherFrameSize, 0x5A);
        EXPECT_EQ(EncryptEnvelope(text, plain.data(), out.data()).code, kRefused);
        EXPECT_EQ(DecryptEnvelope(text, plain.data(), out.data()).code, kRefused);
        EXPECT_TRUE(out == Frame(kCipherFrameSize, 0x5A));
    }
}

// With a base phrase not configured every entry point refuses before it
// touches the output.
TEST(CipherEntryPoints, RefuseWhenABasePhraseIsMissing) {
    const LibraryKeys missing[] = {{nullptr, kBase12, "11,22,33,44,55,66,77,88"},
                                   {kBase24, nullptr, "11,22,33,44,55,66,77,88"},
                                   {nullptr, nullptr, nullptr}};
    const Frame plain = PatternFrame(7);
    for (const LibraryKeys& keys : missing) {
        Frame out(kCipherFrameSize, 0x3C);
        for (CipherDirection direction : {CipherDirection::kEncrypt, CipherDirection::kDecrypt}) {
            const KeyText address = ReadKeyText("10.0.0.1");
            Frame inPlace = plain;
            EXPECT_EQ(RunMessageCipher(keys, direction, "1111", plain.data(), out.data()).code,
                      kRefused);
            EXPECT_EQ(RunMessageCipher(keys, direction, "10.0.0.1", plain.data(), out.data()).code,
                      kRefused);
            EXPECT_EQ(RunMessageCipher(keys, direction, address, inPlace.data()).code, kRefused);
            EXPECT_EQ(RunEnvelopeCipher(keys, direction, "key", plain.data(), out.data()).code,
                      kRefused);
            EXPECT_TRUE(inPlace == plain);
        }
        EXPECT_TRUE(out == Frame(kCipherFrameSize, 0x3C));
    }
}

// Calls share nothing but the read-only phrases: many at once on several
// threads give what one call alone gives.
TEST(CipherEntryPoints, RunSideBySideOnSeveralThreads) {
    const char* texts[] = {"192.168.1.10", "10.0.0.1", "1111", "7.7.7.7"};
    std::vector<Frame> expected;
    for (const char* text : texts) {
        Frame frame = PatternFrame(8);
        ASSERT_FALSE(EncryptMessage(text, frame.data(), frame.data()).Failed());
        expected.push_back(frame);
    }
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round) {
                Frame frame = PatternFrame(8);
                if (EncryptMessage(texts[t], frame.data(), frame.data()).Failed() ||
                    frame != expected[t])
                    ++mismatches[t];
                if (DecryptMessage(texts[t], frame.data(), frame.data()).Failed() ||
                    frame != PatternFrame(8))
                    ++mismatches[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace poscomm
