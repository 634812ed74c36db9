// The host's own cipher path (its key formation, Crypto++'s Triple DES and
// 3-Way, its envelope) against the library's: the same key texts must give
// the same bytes in both directions, and the same texts must be refused.

#include "tools/poshost/wire/frame_cipher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "poscomm/cipher/cipher.h"
#include "poscomm/framing/secure_envelope.h"
#include "support/test_keys.h"
#include "tools/poshost/wire/envelope_frame.h"
#include "tools/poshost/wire/host_keys.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes RandomFrame(std::mt19937& random) {
    Bytes frame(poshost::kCipherFrame);
    for (unsigned char& b : frame) b = static_cast<unsigned char>(random());
    return frame;
}

// Plain mode: "1111", addresses whose c2 is a digit or the dot (the dot
// reaches the last byte of the Triple DES key), c1 on both sides of '6',
// and cl equal to c2 on both sides of '6'.
const char* const kMessageKeyTexts[] = {
    "1111",    "192.168.1.10", "1.2.3.4",     "192.1.2.3",       "10.0.0.1", "127.0.0.1",
    "8.8.8.8", "77.77.77.77",  "33.33.33.33", "255.255.255.255", "5.66.7.6", "99.9.9.9",
};

TEST(PoshostFrameCipher, EnciphersAndDeciphersMessagesAsTheLibrary) {
    std::mt19937 random(1056);
    for (const char* keyText : kMessageKeyTexts) {
        SCOPED_TRACE(keyText);
        const Bytes plain = RandomFrame(random);
        Bytes ours = plain, theirs = plain;
        ASSERT_TRUE(poshost::EncipherMessage(keyText, ours.data()));
        ASSERT_FALSE(poscomm::EncryptMessage(keyText, theirs.data(), theirs.data()).Failed());
        EXPECT_TRUE(ours == theirs);
        ASSERT_TRUE(poshost::DecipherMessage(keyText, ours.data()));
        EXPECT_TRUE(ours == plain);
        ASSERT_FALSE(poscomm::DecryptMessage(keyText, plain.data(), theirs.data()).Failed());
        Bytes back = plain;
        ASSERT_TRUE(poshost::DecipherMessage(keyText, back.data()));
        EXPECT_TRUE(back == theirs);
    }
}

TEST(PoshostFrameCipher, RefusesTheKeyTextsThatTheLibraryRefuses) {
    const std::string refused[] = {"192.168.1", "192.168.1.1234", "1.2.3.4.5",
                                   "1..2.3",    "11,22,33",       "",
                                   "1111 ",     "a.b.c.d",        std::string("1111\0x", 6)};
    Bytes frame(poshost::kCipherFrame, 0x5A);
    for (const std::string& keyText : refused) {
        SCOPED_TRACE(keyText);
        const bool libraryRefuses =
            poscomm::EncryptMessage(keyText.c_str(), frame.data(), frame.data()).Failed();
        // A zero byte ends the terminal's key text: "1111\0x" is "1111".
        EXPECT_EQ(poshost::EncipherMessage(keyText, frame.data()), !libraryRefuses);
        EXPECT_EQ(!poshost::DecipherMessage(keyText, frame.data()), libraryRefuses);
    }
}

// Enveloped mode: the key text over the base phrases, short, exactly 12,
// between 12 and 24, longer than 24 and longer than the 99 the envelope takes.
TEST(PoshostFrameCipher, SealsAndOpensEnvelopesAsTheLibrary) {
    const std::string keyTexts[] = {"8,chars!",
                                    "11,22,33,44",
                                    "12,34,56,78,90",
                                    "30-character-envelope-key-text",
                                    std::string(120, 'k') + ",",
                                    ""};  // empty: the default key, merchant id zeros
    std::mt19937 random(1100);
    for (const std::string& keyText : keyTexts) {
        SCOPED_TRACE(keyText);
        Bytes plain = RandomFrame(random);
        std::string error;
        const std::string ours =
            poshost::SealEnvelope("0123456789", " 2.3.4", keyText, plain.data(), error);
        ASSERT_EQ(ours.size(), 1100u) << error;

        std::vector<char> buffer(2048);
        std::memcpy(buffer.data(), plain.data(), plain.size());
        poscomm::CSecureEnvelope envelope;
        envelope.SetMid("0123456789");
        envelope.SetVersionText(" 2.3.4");
        int length = 0;
        ASSERT_EQ(envelope.Build(keyText.c_str(), buffer.data(), &length), 1100);
        EXPECT_EQ(ours, std::string(buffer.data(), 1100));

        poshost::EnvelopeContents contents;
        ASSERT_TRUE(poshost::ReadEnvelope(ours, contents, error)) << error;
        EXPECT_EQ(contents.mid, keyText.empty() ? "0000000000" : "0123456789");
        Bytes opened(poshost::kCipherFrame);
        // Under merchant id zeros any key text opens with the default key.
        ASSERT_TRUE(
            poshost::OpenEnvelope(contents, keyText.empty() ? "any" : keyText, opened.data()));
        EXPECT_TRUE(opened == plain);
    }
}

TEST(PoshostFrameCipher, ReadsTheEnvelopeFieldsAsTheLibraryDoes) {
    std::string error;
    const Bytes plain(poshost::kCipherFrame, 0x02);
    const std::string whole =
        poshost::SealEnvelope("9876543210", "", "11,22,33", plain.data(), error);
    ASSERT_EQ(whole.size(), 1088u) << error;  // no version field
    EXPECT_EQ(whole.substr(0, 23), "\x02SS1088ENCTRVX1NNNNNNNN");
    EXPECT_EQ(whole.substr(23, 7), std::string("\x98\x76\x54\x32\x10\x10\x56", 7));

    struct Case {
        const char* name;
        std::string wire;
        bool read;
    };
    std::string shortBlock = whole;  // a block length of 0999 in a frame of 1088
    shortBlock[28] = 0x09;
    shortBlock[29] = static_cast<char>(0x99);
    std::string longBlock = whole;  // 1057 bytes: past the 1058 - 30 that arrived
    longBlock[28] = 0x10;
    longBlock[29] = 0x59;
    std::string otherMarker = whole;
    otherMarker[7] = 'X';
    const Case cases[] = {
        {"whole", whole, true},
        {"length field disagrees", whole.substr(0, 1087), false},
        {"block longer than what arrived", longBlock, false},
        {"block shorter than the frame", shortBlock, true},
        {"marker not compared", otherMarker, true},
        {"too short for the fields", "\x02SS0029" + std::string(22, 'N'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        poshost::EnvelopeContents ours;
        poscomm::CSecureEnvelope theirs;
        EXPECT_EQ(poshost::ReadEnvelope(c.wire, ours, error), c.read);
        EXPECT_EQ(theirs.Read(c.wire.data(), static_cast<unsigned>(c.wire.size())) == 1, c.read);
        if (c.read) {
            EXPECT_EQ(ours.mid, theirs.GetMid());
        }
    }
}

TEST(PoshostFrameCipher, RefusesToSealForAMerchantIdThatIsNotTenDigits) {
    const Bytes plain(poshost::kCipherFrame, 0x02);
    for (const char* mid : {"012345678", "01234A6789"}) {
        std::string error;
        EXPECT_EQ(poshost::SealEnvelope(mid, " 2.3.4", "11,22", plain.data(), error), "");
        EXPECT_NE(error.find(mid), std::string::npos);
    }
}

// The host reads its keys as the library does: the environment decides a
// value it sets, the key file the others; a value of the wrong form is
// missing; a later line replaces an earlier one.
TEST(PoshostHostKeys, TakeTheEnvironmentThenTheKeyFile) {
    const std::string path = ::testing::TempDir() + "poshost_host_keys_test.keys";
    {
        std::FILE* file = std::fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs(
            "# keys\n cipher_phrase_24 = FILEPHRASE-24-CHARACTERS \r\n"
            "cipher_phrase_12=FILEPHRASE1X\ncipher_phrase_12 = FILEPHRASE12\n"
            "envelope_default_key = 01,23,45,67,89,01,23,4A\n",
            file);
        std::fclose(file);
    }
    using poscomm::test::SetVariable;
    SetVariable("POSCOMM_CIPHER_PHRASE_24", nullptr);
    SetVariable("POSCOMM_ENVELOPE_DEFAULT_KEY", nullptr);
    SetVariable("POSCOMM_KEYFILE", path.c_str());
    const poshost::HostKeys keys = poshost::LoadHostKeys("");
    SetVariable("POSCOMM_KEYFILE", "/nonexistent/poscomm.keys");
    const poshost::HostKeys none = poshost::LoadHostKeys(path);
    SetVariable("POSCOMM_KEYFILE", nullptr);
    SetVariable("POSCOMM_CIPHER_PHRASE_24", poscomm::test::kTestPhrase24);
    SetVariable("POSCOMM_ENVELOPE_DEFAULT_KEY", poscomm::test::kTestEnvelopeKey);
    std::remove(path.c_str());

    EXPECT_STREQ(keys.phrase24, "FILEPHRASE-24-CHARACTERS");
    EXPECT_STREQ(keys.phrase12, poscomm::test::kTestPhrase12);  // the environment's
    EXPECT_STREQ(keys.envelopeDefaultKey, "");                  // not of the form
    EXPECT_STREQ(none.phrase24, "");
    EXPECT_STREQ(none.phrase12, poscomm::test::kTestPhrase12);
}

}  // namespace
