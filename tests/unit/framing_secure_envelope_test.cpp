#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "poscomm/cipher/cipher.h"
#include "poscomm/framing/secure_envelope.h"
#include "support/golden_frame.h"

namespace {

using poscomm::CSecureEnvelope;

constexpr char kKeyText[] = "12,34,56,78";
constexpr char kVersion[] = " 2.3.4";

// A plain block as the driver hands it over: STX, payload, ETX, LRC over
// payload and ETX, zeros up to 2048.
std::vector<char> PlainBlock(const std::string& payload) {
    const std::string frame = golden::Framed(payload);
    std::vector<char> block(2048, '\0');
    std::memcpy(block.data(), frame.data(), frame.size());
    return block;
}

std::string Ciphertext(const char* keyText, const std::vector<char>& block) {
    unsigned char out[1056];
    EXPECT_FALSE(
        poscomm::EncryptEnvelope(keyText, reinterpret_cast<const unsigned char*>(block.data()), out)
            .Failed());
    return std::string(reinterpret_cast<char*>(out), 1056);
}

struct Built {
    int result;
    int length;
    std::string frame;
    std::string errorText;
};

// The block comes in by value because Build writes the frame over it; kRequest and the other plain
// blocks stay intact for later comparison.
Built BuildEnvelope(const char* mid, const char* version, const char* keyText,
                    std::vector<char> block) {
    CSecureEnvelope envelope;
    envelope.SetMid(mid);
    envelope.SetVersionText(version);
    // A marker value: if Build refuses, a length still at 300 shows that it was not written.
    int length = 300;
    const int result = envelope.Build(keyText, block.data(), &length);
    // The frame is as long as the result says, and empty when the build failed.
    return {result, length, std::string(block.data(), result > 0 ? size_t(result) : 0),
            envelope.GetErrorText()};
}

const std::vector<char> kRequest = PlainBlock("CARD REQUEST 0123");

TEST(SecureEnvelope, BuildsTheFrameFieldByField) {
    struct Case {
        const char* mid;
        const char* version;
        const char* keyText;
        std::string frame;  // written out from the layout
    };
    const char* defaultKey = poscomm::GetLibraryKeys().envelopeDefaultKey;
    ASSERT_NE(defaultKey, nullptr);
    const Case cases[] = {
        {"0123456789", kVersion, kKeyText,
         golden::Framed("SS1100ENCTRVX1YNNNNNNN" + std::string("\x01\x23\x45\x67\x89", 5) +
                        "\x10\x56" + Ciphertext(kKeyText, kRequest) + "       2.3.4")},
        {"9876543210", "", kKeyText,
         golden::Framed("SS1088ENCTRVX1NNNNNNNN" + std::string("\x98\x76\x54\x32\x10", 5) +
                        "\x10\x56" + Ciphertext(kKeyText, kRequest))},
        // No key text: the default key and the all-zero merchant id.
        {"0123456789", "ABCDEFGHIJKLMN", "",
         golden::Framed("SS1100ENCTRVX1YNNNNNNN" + std::string(5, '\0') + "\x10\x56" +
                        Ciphertext(defaultKey, kRequest) + "ABCDEFGHIJKL")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mid + std::string(" / ") + c.version);
        const Built built = BuildEnvelope(c.mid, c.version, c.keyText, kRequest);
        EXPECT_EQ(built.result, static_cast<int>(c.frame.size()));
        EXPECT_EQ(built.length, static_cast<int>(c.frame.size()));
        EXPECT_TRUE(built.frame == c.frame);
    }
}

TEST(SecureEnvelope, RefusesABadMerchantIdBeforeEncrypting) {
    // Nine digits, a letter that would still fit a packed half byte, no text at all, and a blank
    // among the digits.
    const char* mids[] = {"012345678", "01234567A9", "", "01234 6789"};
    for (const char* mid : mids) {
        const Built built = BuildEnvelope(mid, kVersion, kKeyText, kRequest);
        EXPECT_EQ(built.result, 0);
        // The caller's length is untouched after a refusal.
        EXPECT_EQ(built.length, 300) << mid;
        EXPECT_EQ(built.errorText, std::string("INVALID MID - ") + mid);
    }
    // An eleventh digit is cut off, never packed over the next field.
    EXPECT_EQ(BuildEnvelope("01234567890", "", kKeyText, kRequest).frame.substr(23, 5),
              std::string("\x01\x23\x45\x67\x89", 5));
}

TEST(SecureEnvelope, CutsAKeyTextToNinetyNineCharactersBothWays) {
    // 90 + 9 = 99 characters; the second text adds 51 more to reach 150, and those must make no
    // difference.
    const std::string key99 = std::string(90, '7') + "123456789";
    const std::string key150 = key99 + std::string(51, 'x');
    const Built cut = BuildEnvelope("0123456789", kVersion, key150.c_str(), kRequest);
    const Built exact = BuildEnvelope("0123456789", kVersion, key99.c_str(), kRequest);
    ASSERT_EQ(cut.result, 1100);
    EXPECT_TRUE(cut.frame == exact.frame);

    CSecureEnvelope answer;
    ASSERT_EQ(answer.Read(exact.frame.data(), 1100), 1);
    std::vector<char> out(2048, '#');
    unsigned outLength = 0;
    // The frame was built with the 99-character text and is opened with the 150-character one, so
    // Decrypt has to cut at the same place as Build.
    ASSERT_EQ(answer.Decrypt(key150.c_str(), out.data(), &outLength), 1) << answer.GetErrorText();
    EXPECT_EQ(std::string(out.data(), 1056), std::string(kRequest.data(), 1056));
}

struct ReadCase {
    std::string frame;
    const char* errorText;
};

std::string Envelope(const std::string& marker, const std::string& lengthBcd, size_t blockSize,
                     const std::string& tail) {
    return golden::FramedWithLength(marker + "1YNNNNNNN" + std::string("\x01\x23\x45\x67\x89", 5) +
                                    lengthBcd + std::string(blockSize, 'e') + tail);
}

TEST(SecureEnvelope, ReadRefusesFramesThatDoNotHoldTogether) {
    const std::string good = Envelope("ENCTRVX", "\x10\x56", 1056, "       2.3.4");
    // The cases follow the parts of a frame: 6 bytes cannot hold the 7 up to the length digits, a
    // letter spoils the number, and 1099 bytes contradict the 1100 announced. The 20-byte frame
    // agrees with its own length but ends inside the flags. A block starts at offset 30, so 1059
    // bytes would end at 1089 in a frame of 1088. The 2049-byte block did arrive in full and is
    // still refused.
    const ReadCase cases[] = {
        {good.substr(0, 6), "Invalid Packet Length : 6"},
        {"\x02SS11A0" + good.substr(7), "Invalid Message Length - Packet MessageLength : 11A0"},
        {good.substr(0, 1099),
         "Message Length mismatch - Data Length : 1099, Packet MessageLength : 1100"},
        {"\x02SS0020ENCTRVX1YNNNN", "Invalid Packet Length : 20"},
        // The host's block length runs past what arrived, or past the area.
        {Envelope("ENCTRVX", "\x10\x59", 1056, ""),
         "Invalid Encrypted Data Length : 1059 - Data Length : 1088"},
        {Envelope("ENCTRVX", "\x99\x99", 1056, ""),
         "Invalid Encrypted Data Length : 9999 - Data Length : 1088"},
        {Envelope("ENCTRVX", "\x20\x49", 2049, ""),
         "Invalid Encrypted Data Length : 2049 - Data Length : 2081"},
    };
    for (const ReadCase& c : cases) {
        CSecureEnvelope envelope;
        EXPECT_EQ(envelope.Read(c.frame.data(), static_cast<unsigned>(c.frame.size())), 0);
        EXPECT_EQ(envelope.GetErrorText(), c.errorText);
        std::vector<char> out(2048);
        unsigned outLength = 0;
        // Decrypt after a refused Read fails as well, and it must not replace the text that says
        // why.
        EXPECT_EQ(envelope.Decrypt(kKeyText, out.data(), &outLength), 0);
        EXPECT_EQ(envelope.GetErrorText(), c.errorText);  // left as it was
    }
}

TEST(SecureEnvelope, ReadTakesTheFieldsWithoutCheckingTheMarker) {
    // The length bytes are built with an explicit count because the second one is zero. Packed 10
    // 00 reads as the digits 1000, and the blanks on both sides of the version text are trimmed.
    const std::string frame = Envelope("XXXXXXX", std::string("\x10\x00", 2), 1000, "  TEST 1.0  ");
    CSecureEnvelope envelope;
    ASSERT_EQ(envelope.Read(frame.data(), static_cast<unsigned>(frame.size())), 1);
    EXPECT_STREQ(envelope.GetMid(), "0123456789");
    EXPECT_STREQ(envelope.GetFormatVersion(), "1");
    EXPECT_STREQ(envelope.GetFlags(), "YNNNNNNN");
    EXPECT_EQ(envelope.GetEncryptedLength(), 1000);
    EXPECT_STREQ(envelope.GetVersionText(), "TEST 1.0");
}

// Reads and decrypts a frame; returns the decrypted block's length (0 on
// failure) and the block.
unsigned Open(const std::string& frame, const char* keyText, std::string* block,
              std::string* errorText) {
    CSecureEnvelope envelope;
    std::vector<char> out(2048, '\0');
    unsigned outLength = 0;
    int opened = envelope.Read(frame.data(), static_cast<unsigned>(frame.size()));
    // Decrypt runs after a successful Read; otherwise the text left by Read is the one reported.
    if (opened) opened = envelope.Decrypt(keyText, out.data(), &outLength);
    *block = std::string(out.data(), 1056);
    *errorText = envelope.GetErrorText();
    return opened ? outLength : 0;
}

TEST(SecureEnvelope, DecryptsAndChecksTheBlock) {
    const std::vector<char> errorAnswer =
        PlainBlock("SS0147TVXERRYNNNNNNN0012" + std::string(120, ' '));
    const std::vector<char> badLength = PlainBlock("SS01A7TVXERRYNNNNNNN");
    const std::vector<char> overlong = PlainBlock("SS2000TVXERRYNNNNNNN0012");
    struct Case {
        std::string frame;
        const char* keyText;
        unsigned length;
        const char* errorText;
        const std::vector<char>* block;
    };
    const Case cases[] = {
        {BuildEnvelope("0123456789", kVersion, kKeyText, kRequest).frame, kKeyText, 1056, "",
         &kRequest},
        {BuildEnvelope("0123456789", kVersion, kKeyText, kRequest).frame, "99,99", 0,
         "DECRYPTION ERROR (LRC) ", nullptr},
        // An all-zero merchant id means the default key, whatever key is given.
        {BuildEnvelope("0123456789", kVersion, "", kRequest).frame, kKeyText, 1056, "", &kRequest},
        // A host error answer is as long as its own header says.
        {BuildEnvelope("0123456789", "", kKeyText, errorAnswer).frame, kKeyText, 147, "",
         &errorAnswer},
        {BuildEnvelope("0123456789", "", kKeyText, badLength).frame, kKeyText, 1056, "",
         &badLength},
        // Never longer than the block that was decrypted.
        {BuildEnvelope("0123456789", "", kKeyText, overlong).frame, kKeyText, 1056, "", &overlong},
    };
    for (const Case& c : cases) {
        std::string block, errorText;
        EXPECT_EQ(Open(c.frame, c.keyText, &block, &errorText), c.length);
        EXPECT_EQ(errorText, c.errorText);
        if (c.block != nullptr) {
            EXPECT_TRUE(block == std::string(c.block->data(), 1056));
        }
    }
}

TEST(SecureEnvelope, DecryptNeedsASuccessfulRead) {
    CSecureEnvelope envelope;
    std::vector<char> out(2048);
    // A marker: without a Read, the caller's length must stay at 7 and no error text appears.
    unsigned outLength = 7;
    EXPECT_EQ(envelope.Decrypt(kKeyText, out.data(), &outLength), 0);
    EXPECT_EQ(envelope.GetErrorText(), "");
    EXPECT_EQ(outLength, 7u);
}

// The merchant id and the block length travel as packed BCD: any byte is a
// pair of digits, 0x03 (the frame's ETX) and 0x00 included.
TEST(SecureEnvelope, ReadTakesEveryPackedDigitPair) {
    // 0x03 stands first, last and repeated in the middle of the packed id. A reader that searched
    // for ETX instead of going by position would end the frame there.
    for (const char* mid : {"0300000000", "0000000003", "1203034503", "0000000000"}) {
        SCOPED_TRACE(mid);
        const Built sealed = BuildEnvelope(mid, kVersion, kKeyText, kRequest);
        ASSERT_EQ(sealed.result, 1100);
        CSecureEnvelope envelope;
        ASSERT_EQ(envelope.Read(sealed.frame.data(), 1100), 1);
        EXPECT_STREQ(envelope.GetMid(), mid);
        EXPECT_EQ(envelope.GetEncryptedLength(), 1056);
        std::vector<char> out(2048);
        unsigned outLength = 0;
        // "0000000000" selects the default key; every other merchant its own.
        if (std::strcmp(mid, "0000000000") != 0) {
            ASSERT_EQ(envelope.Decrypt(kKeyText, out.data(), &outLength), 1);
            EXPECT_EQ(std::string(out.data(), 1056), std::string(kRequest.data(), 1056));
        }
    }
}

TEST(SecureEnvelope, AHostAnswersInTheSameShape) {
    // Terminal: request envelope.
    const Built request = BuildEnvelope("0123456789", kVersion, kKeyText, kRequest);
    ASSERT_EQ(request.result, 1100);

    // Host: read it, pick the merchant's key, try it, answer with its own block.
    CSecureEnvelope host;
    ASSERT_EQ(host.Read(request.frame.data(), 1100), 1);
    EXPECT_STREQ(host.GetMid(), "0123456789");
    EXPECT_STREQ(host.GetVersionText(), "2.3.4");
    std::vector<char> received(2048);
    unsigned receivedLength = 0;
    // A failed attempt must leave the received block in place, since the next line decrypts the
    // same object again with the right key. A host can try keys this way without reading the frame
    // twice.
    EXPECT_EQ(host.Decrypt("99,99", received.data(), &receivedLength), 0);
    ASSERT_EQ(host.Decrypt(kKeyText, received.data(), &receivedLength), 1);
    EXPECT_EQ(std::string(received.data(), 1056), std::string(kRequest.data(), 1056));

    std::vector<char> answer = PlainBlock("CARD ANSWER 00 APPROVED");
    // A copy for the final comparison, because Build replaces the plain answer with the frame.
    const std::vector<char> plainAnswer = answer;
    // The id unpacked from the request goes into the answer. Reading and building share one object
    // here.
    host.SetMid(host.GetMid());
    host.SetVersionText("HOST 1");
    // Starts at 0 here and at 300 in BuildEnvelope; the same 1100 comes out, so the incoming value
    // does not steer the build.
    int length = 0;
    ASSERT_EQ(host.Build(kKeyText, answer.data(), &length), 1100);

    // Terminal: read the answer.
    std::string block, errorText;
    EXPECT_EQ(Open(std::string(answer.data(), 1100), kKeyText, &block, &errorText), 1056u);
    EXPECT_TRUE(block == std::string(plainAnswer.data(), 1056));
}

}  // namespace
