// The host's own cipher path (its key formation, Crypto++'s Triple DES and
// 3-Way) against the library's: the same key texts must give the same bytes
// in both directions, and the same texts must be refused.

#include "tools/poshost/frame_cipher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "poscomm/cipher/cipher.h"
#include "support/test_keys.h"
#include "tools/poshost/host_keys.h"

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
        ASSERT_EQ(poscomm::EncryptMessage(keyText, theirs.data(), theirs.data()), 1056);
        EXPECT_TRUE(ours == theirs);
        ASSERT_TRUE(poshost::DecipherMessage(keyText, ours.data()));
        EXPECT_TRUE(ours == plain);
        ASSERT_EQ(poscomm::DecryptMessage(keyText, plain.data(), theirs.data()), 0);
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
            poscomm::EncryptMessage(keyText.c_str(), frame.data(), frame.data()) == 105;
        // A zero byte ends the terminal's key text: "1111\0x" is "1111".
        EXPECT_EQ(poshost::EncipherMessage(keyText, frame.data()), !libraryRefuses);
        EXPECT_EQ(!poshost::DecipherMessage(keyText, frame.data()), libraryRefuses);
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
