// The block functions of DES, Triple DES and 3-Way against the published
// known answers, and the frame transform built from them.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "poscomm/cipher/cipher_context.h"
#include "support/cipher_known_answers.h"
#include "support/des_cipher.h"
#include "support/hex.h"
#include "support/three_way_blocks.h"
#include "support/triple_des_blocks.h"

namespace poscomm {
namespace {

using test::CDesCipher;
using test::CThreeWayBlocks;
using test::CTripleDesDecryptor;
using test::CTripleDesEncryptor;
using test::FromHex;
using test::kDesValues;
using test::KnownAnswer;
using test::kThreeWayValues;
using test::kTripleDesValues;
using test::ToHex;

// Runs one known answer through a pair of cipher objects in both directions,
// copying into a separate block and in place.
template <typename Encryptor, typename Decryptor>
void ExpectKnownAnswer(const Encryptor& encryptor, const Decryptor& decryptor,
                       const KnownAnswer& value) {
    // The trace names the key and plaintext in the failures below, since one test runs a whole
    // table through this helper.
    SCOPED_TRACE(std::string("key ") + value.key + " plaintext " + value.plaintext);
    std::vector<unsigned char> plain = FromHex(value.plaintext);
    std::vector<unsigned char> out(plain.size());
    // A plaintext may span several blocks but must fill the last one, or the loops below would run
    // past the end of both vectors. On failure this returns from the helper only, and the calling
    // test goes on to its next value.
    ASSERT_EQ(plain.size() % encryptor.BlockSize(), 0u);
    for (size_t at = 0; at < plain.size(); at += encryptor.BlockSize())
        encryptor.TransformBlock(plain.data() + at, out.data() + at);
    // The comparison is of text, so the tables must write their hex digits in the form ToHex
    // produces.
    EXPECT_EQ(ToHex(out), value.ciphertext);
    // Decryption starts from the computed ciphertext, not the table's, so a wrong encryption
    // usually fails the second comparison as well.
    for (size_t at = 0; at < out.size(); at += decryptor.BlockSize())
        decryptor.TransformBlockInPlace(out.data() + at);
    EXPECT_EQ(ToHex(out), value.plaintext);
}

TEST(DesCipher, MeetsThePublishedKnownAnswers) {
    for (const KnownAnswer& value : kDesValues) {
        std::vector<unsigned char> key = FromHex(value.key);
        ExpectKnownAnswer(CDesCipher(key.data(), CipherDirection::kEncrypt),
                          CDesCipher(key.data(), CipherDirection::kDecrypt), value);
    }
}

// Triple DES with three equal keys is single DES: the same tables serve as the
// Triple DES known answers of keying option 3.
TEST(TripleDes, WithThreeEqualKeysMeetsTheDesKnownAnswers) {
    for (const KnownAnswer& value : kDesValues) {
        // The hex text is tripled before decoding: 16 digits become 48, which give the 24 key
        // bytes. With equal keys the middle decryption undoes the first encryption, leaving one
        // DES encryption.
        std::vector<unsigned char> key = FromHex(std::string(value.key) + value.key + value.key);
        ExpectKnownAnswer(CTripleDesEncryptor(key.data()), CTripleDesDecryptor(key.data()), value);
    }
}

TEST(TripleDes, MeetsThePublishedThreeKeyValues) {
    for (const KnownAnswer& value : kTripleDesValues) {
        std::vector<unsigned char> key = FromHex(value.key);
        // Triple DES takes its direction from the class, whereas DES and 3-Way take it as a
        // constructor argument.
        ExpectKnownAnswer(CTripleDesEncryptor(key.data()), CTripleDesDecryptor(key.data()), value);
    }
}

TEST(ThreeWay, MeetsThePublishedValues) {
    for (const KnownAnswer& value : kThreeWayValues) {
        std::vector<unsigned char> key = FromHex(value.key);
        ExpectKnownAnswer(CThreeWayBlocks(key.data(), CipherDirection::kEncrypt),
                          CThreeWayBlocks(key.data(), CipherDirection::kDecrypt), value);
    }
}

// --- the frame transform ----------------------------------------------------

const char kKey24[] = "0123456789ABCDEFGHIJKLMN";
const char kKey12[] = "abcdefghijkl";

// Multiplying by 131 alone would repeat every 256 bytes; the shifted index breaks that period.
// With seed 1, byte 0 is 7 and byte 256 is 15.
std::vector<unsigned char> PatternFrame(unsigned seed) {
    std::vector<unsigned char> frame(kCipherFrameSize);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<unsigned char>((i * 131 + seed * 7 + (i >> 5)) & 0xff);
    return frame;
}

std::vector<unsigned char> EncryptFrame(const std::vector<unsigned char>& frame,
                                        const char* key24 = kKey24, const char* key12 = kKey12) {
    CCipherContext context(key24, key12);
    // The context rewrites the buffer it is given, so it gets a copy and the caller's frame stays
    // available for comparison.
    std::vector<unsigned char> out = frame;
    context.EncryptFrame(out.data());
    return out;
}

std::vector<unsigned char> DecryptFrame(const std::vector<unsigned char>& frame,
                                        const char* key24 = kKey24, const char* key12 = kKey12) {
    CCipherContext context(key24, key12);
    std::vector<unsigned char> out = frame;
    context.DecryptFrame(out.data());
    return out;
}

const unsigned char* Bytes(const char* text) {
    return reinterpret_cast<const unsigned char*>(text);
}

TEST(FrameTransform, IsTripleDesOverEveryEightBytesThenThreeWayOverEveryTwelve) {
    std::vector<unsigned char> expected = PatternFrame(1);
    CTripleDesEncryptor tripleDes(Bytes(kKey24));
    CThreeWayBlocks threeWay(Bytes(kKey12), CipherDirection::kEncrypt);
    // The Triple DES pass must finish before 3-Way begins, because the block sizes only line up
    // every 24 bytes: the second DES block, bytes 8 to 15, feeds the first two 3-Way blocks. Both
    // loops need a frame size divisible by their step.
    for (int at = 0; at < kCipherFrameSize; at += 8) tripleDes.TransformBlockInPlace(&expected[at]);
    for (int at = 0; at < kCipherFrameSize; at += 12) threeWay.TransformBlockInPlace(&expected[at]);

    EXPECT_TRUE(EncryptFrame(PatternFrame(1)) == expected);
    // Decrypting the independently built frame catches errors that would cancel out in a round
    // trip.
    EXPECT_TRUE(DecryptFrame(expected) == PatternFrame(1));
}

TEST(FrameTransform, ChangesOnlyTheTwelveByteBlocksOverTheChangedEightByteBlock) {
    const std::vector<unsigned char> base = EncryptFrame(PatternFrame(2));
    // Byte 8 is the case where one DES block straddles two 12-byte blocks; the other positions
    // each affect one.
    for (int changed : {0, 7, 8, 20, 500, 1055}) {
        SCOPED_TRACE("changed byte " + std::to_string(changed));
        std::vector<unsigned char> frame = PatternFrame(2);
        frame[changed] ^= 0x01;
        const std::vector<unsigned char> other = EncryptFrame(frame);
        // Integer division rounds down to the DES block's start: byte 20 gives 16.
        const int desStart = changed / 8 * 8;
        for (int block = 0; block < kCipherFrameSize / 12; ++block) {
            const int start = block * 12;
            // Both ranges exclude their end. For byte 20 the DES block is 16 to 23, so only the
            // 12-byte block at 12 overlaps; the one at 24 merely touches it.
            const bool overlaps = start < desStart + 8 && desStart < start + 12;
            const bool differs = std::memcmp(&base[start], &other[start], 12) != 0;
            EXPECT_EQ(differs, overlaps) << "12-byte block at " << start;
        }
    }
}

TEST(FrameTransform, RepeatsIdenticalRegionsAtTheSameOffsetModulo24) {
    std::vector<unsigned char> frame = PatternFrame(3);
    // Offsets 48 and 480 are both multiples of 24, so the copy covers three whole DES blocks and
    // two whole 3-Way blocks. With no chaining between blocks, equal input gives equal output.
    std::memcpy(&frame[480], &frame[48], 24);
    const std::vector<unsigned char> out = EncryptFrame(frame);
    using Bytes24 = std::vector<unsigned char>;
    EXPECT_EQ(ToHex(Bytes24(&out[48], &out[72])), ToHex(Bytes24(&out[480], &out[504])));
}

TEST(FrameTransform, WithThreeEqualKeyPartsIsSingleDesThenThreeWay) {
    const char key24[] =
        "01234567"
        "01234567"
        "01234567";
    std::vector<unsigned char> expected = PatternFrame(4);
    CDesCipher des(Bytes(key24), CipherDirection::kEncrypt);
    CThreeWayBlocks threeWay(Bytes(kKey12), CipherDirection::kEncrypt);
    for (int at = 0; at < kCipherFrameSize; at += 8) des.TransformBlockInPlace(&expected[at]);
    for (int at = 0; at < kCipherFrameSize; at += 12) threeWay.TransformBlockInPlace(&expected[at]);
    // Only the Triple DES key is replaced; the default 3-Way key matches the one used for the
    // expected frame.
    EXPECT_TRUE(EncryptFrame(PatternFrame(4), key24) == expected);
}

TEST(FrameTransform, RoundTripsAndDependsOnEveryKeyPartButNotOnParityBits) {
    const std::vector<unsigned char> frame = PatternFrame(5);
    const std::vector<unsigned char> cipher = EncryptFrame(frame);
    EXPECT_TRUE(DecryptFrame(cipher) == frame);
    // One key bit changed in each DES key ('0' to '2', '9' to ';', 'N' to 'L')
    // and in the 3-Way key.
    for (const char* key24 :
         {"2123456789ABCDEFGHIJKLMN", "012345678;ABCDEFGHIJKLMN", "0123456789ABCDEFGHIJKLML"}) {
        // Each change flips bit 0x02 of a key byte, for example 0x30 to 0x32, because DES ignores
        // bit 0x01.
        EXPECT_FALSE(EncryptFrame(frame, key24) == cipher) << key24;
    }
    // Here 'l' to 'm' flips the lowest bit, which counts because 3-Way keys have no parity bits.
    EXPECT_FALSE(EncryptFrame(frame, kKey24, "abcdefghijkm") == cipher);
    // The lowest bit of each DES key byte is a parity bit: '0' to '1', 'N' to 'O'.
    EXPECT_TRUE(EncryptFrame(frame, "1123456789ABCDEFGHIJKLMO") == cipher);
}

}  // namespace
}  // namespace poscomm
