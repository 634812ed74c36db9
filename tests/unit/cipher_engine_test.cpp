// Known-answer values for DES, Triple DES and 3-Way from published sources,
// and the frame transform built from them.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "poscomm/cipher/cipher_context.h"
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
using test::ToHex;

struct KnownAnswer {
    const char* key;
    const char* plaintext;
    const char* ciphertext;
};

// NIST SP 800-20, the DES known-answer tables (key, plaintext, ciphertext).
const KnownAnswer kDesValues[] = {
    // The inverse permutation values (the key 01..01 makes DES its own inverse)
    {"0101010101010101", "95F8A5E5DD31D900", "8000000000000000"},
    {"0101010101010101", "DD7F121CA5015619", "4000000000000000"},
    {"0101010101010101", "2E8653104F3834EA", "2000000000000000"},
    {"0101010101010101", "4BD388FF6CD81D4F", "1000000000000000"},
    {"0101010101010101", "20B9E767B2FB1456", "0800000000000000"},
    {"0101010101010101", "55579380D77138EF", "0400000000000000"},
    {"0101010101010101", "6CC5DEFAAF04512F", "0200000000000000"},
    {"0101010101010101", "0D9F279BA5D87260", "0100000000000000"},
    {"0101010101010101", "D9031B0271BD5A0A", "0080000000000000"},
    {"0101010101010101", "424250B37C3DD951", "0040000000000000"},
    {"0101010101010101", "B8061B7ECD9A21E5", "0020000000000000"},
    {"0101010101010101", "F15D0F286B65BD28", "0010000000000000"},
    {"0101010101010101", "ADD0CC8D6E5DEBA1", "0008000000000000"},
    {"0101010101010101", "E6D5F82752AD63D1", "0004000000000000"},
    {"0101010101010101", "ECBFE3BD3F591A5E", "0002000000000000"},
    {"0101010101010101", "F356834379D165CD", "0001000000000000"},
    {"0101010101010101", "2B9F982F20037FA9", "0000800000000000"},
    {"0101010101010101", "889DE068A16F0BE6", "0000400000000000"},
    {"0101010101010101", "E19E275D846A1298", "0000200000000000"},
    {"0101010101010101", "329A8ED523D71AEC", "0000100000000000"},
    {"0101010101010101", "E7FCE22557D23C97", "0000080000000000"},
    {"0101010101010101", "12A9F5817FF2D65D", "0000040000000000"},
    {"0101010101010101", "A484C3AD38DC9C19", "0000020000000000"},
    {"0101010101010101", "FBE00A8A1EF8AD72", "0000010000000000"},
    {"0101010101010101", "750D079407521363", "0000008000000000"},
    {"0101010101010101", "64FEED9C724C2FAF", "0000004000000000"},
    {"0101010101010101", "F02B263B328E2B60", "0000002000000000"},
    {"0101010101010101", "9D64555A9A10B852", "0000001000000000"},
    {"0101010101010101", "D106FF0BED5255D7", "0000000800000000"},
    {"0101010101010101", "E1652C6B138C64A5", "0000000400000000"},
    {"0101010101010101", "E428581186EC8F46", "0000000200000000"},
    {"0101010101010101", "AEB5F5EDE22D1A36", "0000000100000000"},
    {"0101010101010101", "E943D7568AEC0C5C", "0000000080000000"},
    {"0101010101010101", "DF98C8276F54B04B", "0000000040000000"},
    {"0101010101010101", "B160E4680F6C696F", "0000000020000000"},
    {"0101010101010101", "FA0752B07D9C4AB8", "0000000010000000"},
    {"0101010101010101", "CA3A2B036DBC8502", "0000000008000000"},
    {"0101010101010101", "5E0905517BB59BCF", "0000000004000000"},
    {"0101010101010101", "814EEB3B91D90726", "0000000002000000"},
    {"0101010101010101", "4D49DB1532919C9F", "0000000001000000"},
    {"0101010101010101", "25EB5FC3F8CF0621", "0000000000800000"},
    {"0101010101010101", "AB6A20C0620D1C6F", "0000000000400000"},
    {"0101010101010101", "79E90DBC98F92CCA", "0000000000200000"},
    {"0101010101010101", "866ECEDD8072BB0E", "0000000000100000"},
    {"0101010101010101", "8B54536F2F3E64A8", "0000000000080000"},
    {"0101010101010101", "EA51D3975595B86B", "0000000000040000"},
    {"0101010101010101", "CAFFC6AC4542DE31", "0000000000020000"},
    {"0101010101010101", "8DD45A2DDF90796C", "0000000000010000"},
    {"0101010101010101", "1029D55E880EC2D0", "0000000000008000"},
    {"0101010101010101", "5D86CB23639DBEA9", "0000000000004000"},
    {"0101010101010101", "1D1CA853AE7C0C5F", "0000000000002000"},
    {"0101010101010101", "CE332329248F3228", "0000000000001000"},
    {"0101010101010101", "8405D1ABE24FB942", "0000000000000800"},
    {"0101010101010101", "E643D78090CA4207", "0000000000000400"},
    {"0101010101010101", "48221B9937748A23", "0000000000000200"},
    {"0101010101010101", "DD7C0BBD61FAFD54", "0000000000000100"},
    {"0101010101010101", "2FBC291A570DB5C4", "0000000000000080"},
    {"0101010101010101", "E07C30D7E4E26E12", "0000000000000040"},
    {"0101010101010101", "0953E2258E8E90A1", "0000000000000020"},
    {"0101010101010101", "5B711BC4CEEBF2EE", "0000000000000010"},
    {"0101010101010101", "CC083F1E6D9E85F6", "0000000000000008"},
    {"0101010101010101", "D2FD8867D50D2DFE", "0000000000000004"},
    {"0101010101010101", "06E7EA22CE92708F", "0000000000000002"},
    {"0101010101010101", "166B40B44ABA4BD6", "0000000000000001"},
    // The variable key values
    {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
    {"4001010101010101", "0000000000000000", "0EEC1487DD8C26D5"},
    {"2001010101010101", "0000000000000000", "7AD16FFB79C45926"},
    {"1001010101010101", "0000000000000000", "D3746294CA6A6CF3"},
    {"0801010101010101", "0000000000000000", "809F5F873C1FD761"},
    {"0401010101010101", "0000000000000000", "C02FAFFEC989D1FC"},
    {"0201010101010101", "0000000000000000", "4615AA1D33E72F10"},
    {"0180010101010101", "0000000000000000", "2055123350C00858"},
    {"0140010101010101", "0000000000000000", "DF3B99D6577397C8"},
    {"0120010101010101", "0000000000000000", "31FE17369B5288C9"},
    {"0110010101010101", "0000000000000000", "DFDD3CC64DAE1642"},
    {"0108010101010101", "0000000000000000", "178C83CE2B399D94"},
    {"0104010101010101", "0000000000000000", "50F636324A9B7F80"},
    {"0102010101010101", "0000000000000000", "A8468EE3BC18F06D"},
    {"0101800101010101", "0000000000000000", "A2DC9E92FD3CDE92"},
    {"0101400101010101", "0000000000000000", "CAC09F797D031287"},
    {"0101200101010101", "0000000000000000", "90BA680B22AEB525"},
    {"0101100101010101", "0000000000000000", "CE7A24F350E280B6"},
    {"0101080101010101", "0000000000000000", "882BFF0AA01A0B87"},
    {"0101040101010101", "0000000000000000", "25610288924511C2"},
    {"0101020101010101", "0000000000000000", "C71516C29C75D170"},
    {"0101018001010101", "0000000000000000", "5199C29A52C9F059"},
    {"0101014001010101", "0000000000000000", "C22F0A294A71F29F"},
    {"0101012001010101", "0000000000000000", "EE371483714C02EA"},
    {"0101011001010101", "0000000000000000", "A81FBD448F9E522F"},
    {"0101010801010101", "0000000000000000", "4F644C92E192DFED"},
    {"0101010401010101", "0000000000000000", "1AFA9A66A6DF92AE"},
    {"0101010201010101", "0000000000000000", "B3C1CC715CB879D8"},
    {"0101010180010101", "0000000000000000", "19D032E64AB0BD8B"},
    {"0101010140010101", "0000000000000000", "3CFAA7A7DC8720DC"},
    {"0101010120010101", "0000000000000000", "B7265F7F447AC6F3"},
    {"0101010110010101", "0000000000000000", "9DB73B3C0D163F54"},
    {"0101010108010101", "0000000000000000", "8181B65BABF4A975"},
    {"0101010104010101", "0000000000000000", "93C9B64042EAA240"},
    {"0101010102010101", "0000000000000000", "5570530829705592"},
    {"0101010101800101", "0000000000000000", "8638809E878787A0"},
    {"0101010101400101", "0000000000000000", "41B9A79AF79AC208"},
    {"0101010101200101", "0000000000000000", "7A9BE42F2009A892"},
    {"0101010101100101", "0000000000000000", "29038D56BA6D2745"},
    {"0101010101080101", "0000000000000000", "5495C6ABF1E5DF51"},
    {"0101010101040101", "0000000000000000", "AE13DBD561488933"},
    {"0101010101020101", "0000000000000000", "024D1FFA8904E389"},
    {"0101010101018001", "0000000000000000", "D1399712F99BF02E"},
    {"0101010101014001", "0000000000000000", "14C1D7C1CFFEC79E"},
    {"0101010101012001", "0000000000000000", "1DE5279DAE3BED6F"},
    {"0101010101011001", "0000000000000000", "E941A33F85501303"},
    {"0101010101010801", "0000000000000000", "DA99DBBC9A03F379"},
    {"0101010101010401", "0000000000000000", "B7FC92F91D8E92E9"},
    {"0101010101010201", "0000000000000000", "AE8E5CAA3CA04E85"},
    {"0101010101010180", "0000000000000000", "9CC62DF43B6EED74"},
    {"0101010101010140", "0000000000000000", "D863DBB5C59A91A0"},
    {"0101010101010120", "0000000000000000", "A1AB2190545B91D7"},
    {"0101010101010110", "0000000000000000", "0875041E64C570F7"},
    {"0101010101010108", "0000000000000000", "5A594528BEBEF1CC"},
    {"0101010101010104", "0000000000000000", "FCDB3291DE21F0C0"},
    {"0101010101010102", "0000000000000000", "869EFD7F9F265A09"},
    // The permutation operation values
    {"1046913489980131", "0000000000000000", "88D55E54F54C97B4"},
    {"1007103489988020", "0000000000000000", "0C0CC00C83EA48FD"},
    {"10071034C8980120", "0000000000000000", "83BC8EF3A6570183"},
    {"1046103489988020", "0000000000000000", "DF725DCAD94EA2E9"},
    {"1086911519190101", "0000000000000000", "E652B53B550BE8B0"},
    {"1086911519580101", "0000000000000000", "AF527120C485CBB0"},
    {"5107B01519580101", "0000000000000000", "0F04CE393DB926D5"},
    {"1007B01519190101", "0000000000000000", "C9F00FFC74079067"},
    {"3107915498080101", "0000000000000000", "7CFD82A593252B4E"},
    {"3107919498080101", "0000000000000000", "CB49A2F9E91363E3"},
    {"10079115B9080140", "0000000000000000", "00B588BE70D23F56"},
    {"3107911598090140", "0000000000000000", "406A9A6AB43399AE"},
    {"1007D01589980101", "0000000000000000", "6CB773611DCA9ADA"},
    {"9107911589980101", "0000000000000000", "67FD21C17DBB5D70"},
    {"9107D01589190101", "0000000000000000", "9592CB4110430787"},
    {"1007D01598980120", "0000000000000000", "A6B7FF68A318DDD3"},
    {"1007940498190101", "0000000000000000", "4D102196C914CA16"},
    {"0107910491190401", "0000000000000000", "2DFA9F4573594965"},
    {"0107910491190101", "0000000000000000", "B46604816C0E0774"},
    {"0107940491190401", "0000000000000000", "6E7E6221A4F34E87"},
    {"19079210981A0101", "0000000000000000", "AA85E74643233199"},
    {"1007911998190801", "0000000000000000", "2E5A19DB4D1962D6"},
    {"10079119981A0801", "0000000000000000", "23A866A809D30894"},
    {"1007921098190101", "0000000000000000", "D812D961F017D320"},
    {"100791159819010B", "0000000000000000", "055605816E58608F"},
    {"1004801598190101", "0000000000000000", "ABD88E8B1B7716F1"},
    {"1004801598190102", "0000000000000000", "537AC95BE69DA1E1"},
    {"1004801598190108", "0000000000000000", "AED0F6AE3C25CDD8"},
    {"1002911598100104", "0000000000000000", "B3E35A5EE53E7B8D"},
    {"1002911598190104", "0000000000000000", "61C79C71921A2EF8"},
    {"1002911598100201", "0000000000000000", "E2F5728F0995013C"},
    {"1002911698100101", "0000000000000000", "1AEAC39A61F0A464"},
    // The substitution table values
    {"7CA110454A1A6E57", "01A1D6D039776742", "690F5B0D9A26939B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "7A389D10354BD271"},
    {"07A1133E4A0B2686", "0248D43806F67172", "868EBB51CAB4599A"},
    {"3849674C2602319E", "51454B582DDF440A", "7178876E01F19B2A"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "AF37FB421F8C4095"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "86A560F10EC6D85B"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "0CD3DA020021DC09"},
    {"43297FAD38E373FE", "762514B829BF486A", "EA676B2CB7DB2B7A"},
    {"07A7137045DA2A16", "3BDD119049372802", "DFD64A815CAF1A0F"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "5C513C9C4886C088"},
    {"37D06BB516CB7546", "164D5E404F275232", "0A2AEEAE3FF4AB77"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "EF1BF03E5DFA575A"},
    {"584023641ABA6176", "004BD6EF09176062", "88BF0DB6D70DEE56"},
    {"025816164629B007", "480D39006EE762F2", "A1F9915541020B56"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "6FBF1CAFCFFD0556"},
    {"4FB05E1515AB73A7", "072D43A077075292", "2F22E49BAB7CA1AC"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "5A6B612CC26CCE4A"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "5F4C038ED12B2E41"},
    {"1C587F1C13924FEF", "305532286D6F295A", "63FAC0D034D9F793"},
};

// Runs one known answer through a pair of cipher objects in both directions,
// copying into a separate block and in place.
template <typename Encryptor, typename Decryptor>
void ExpectKnownAnswer(const Encryptor& encryptor, const Decryptor& decryptor,
                       const KnownAnswer& value) {
    SCOPED_TRACE(std::string("key ") + value.key + " plaintext " + value.plaintext);
    std::vector<unsigned char> plain = FromHex(value.plaintext);
    std::vector<unsigned char> out(plain.size());
    ASSERT_EQ(plain.size() % encryptor.BlockSize(), 0u);
    for (size_t at = 0; at < plain.size(); at += encryptor.BlockSize())
        encryptor.TransformBlock(plain.data() + at, out.data() + at);
    EXPECT_EQ(ToHex(out), value.ciphertext);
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
        std::vector<unsigned char> key = FromHex(std::string(value.key) + value.key + value.key);
        ExpectKnownAnswer(CTripleDesEncryptor(key.data()), CTripleDesDecryptor(key.data()), value);
    }
}

// Three independent keys (keying option 1), each key part in its own place.
const KnownAnswer kTripleDesValues[] = {
    // NIST SP 800-67, the worked example: three blocks of "The qufck brown fox jump".
    {"0123456789ABCDEF23456789ABCDEF01456789ABCDEF0123",
     "5468652071756663"
     "6B2062726F776E20"
     "666F78206A756D70",
     "A826FD8CE53B855F"
     "CCE21C8112256FE6"
     "68D5C05DD9B6B900"},
    // The three-key value of the 3desval.dat file that ships with Crypto++.
    {"0123456789ABCDEFFEDCBA987654321089ABCDEF01234567", "0123456789ABCDE7", "DE0B7C06AE5E0ED5"},
};

TEST(TripleDes, MeetsThePublishedThreeKeyValues) {
    for (const KnownAnswer& value : kTripleDesValues) {
        std::vector<unsigned char> key = FromHex(value.key);
        ExpectKnownAnswer(CTripleDesEncryptor(key.data()), CTripleDesDecryptor(key.data()), value);
    }
}

// The four values of 3wayval.dat (Debian's libcrypto++-utils test data):
// key, plaintext, ciphertext, words big-endian.
const KnownAnswer kThreeWayValues[] = {
    {"000000000000000000000000", "000000010000000100000001", "4059C76E83AE9DC4AD21ECF7"},
    {"000000060000000500000004", "000000030000000200000001", "D2F05B5ED6144138CAB920CD"},
    {"DEF01234456789ABBCDEF012", "234567899ABCDEF001234567", "0AA55DBB9CDDDB6D7CDB76B2"},
    {"D2F05B5ED6144138CAB920CD", "4059C76E83AE9DC4AD21ECF7", "478EA8716B13F17C15B155ED"},
};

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

std::vector<unsigned char> PatternFrame(unsigned seed) {
    std::vector<unsigned char> frame(kCipherFrameSize);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<unsigned char>((i * 131 + seed * 7 + (i >> 5)) & 0xff);
    return frame;
}

std::vector<unsigned char> EncryptFrame(const std::vector<unsigned char>& frame,
                                        const char* key24 = kKey24, const char* key12 = kKey12) {
    CCipherContext context(key24, key12);
    std::memcpy(context.workFrame, frame.data(), kCipherFrameSize);
    context.EncryptFrame();
    return {context.workFrame, context.workFrame + kCipherFrameSize};
}

std::vector<unsigned char> DecryptFrame(const std::vector<unsigned char>& frame,
                                        const char* key24 = kKey24, const char* key12 = kKey12) {
    CCipherContext context(key24, key12);
    std::memcpy(context.workFrame, frame.data(), kCipherFrameSize);
    context.DecryptFrame();
    return {context.workFrame, context.workFrame + kCipherFrameSize};
}

const unsigned char* Bytes(const char* text) {
    return reinterpret_cast<const unsigned char*>(text);
}

TEST(FrameTransform, IsTripleDesOverEveryEightBytesThenThreeWayOverEveryTwelve) {
    std::vector<unsigned char> expected = PatternFrame(1);
    CTripleDesEncryptor tripleDes(Bytes(kKey24));
    CThreeWayBlocks threeWay(Bytes(kKey12), CipherDirection::kEncrypt);
    for (int at = 0; at < kCipherFrameSize; at += 8) tripleDes.TransformBlockInPlace(&expected[at]);
    for (int at = 0; at < kCipherFrameSize; at += 12) threeWay.TransformBlockInPlace(&expected[at]);

    EXPECT_TRUE(EncryptFrame(PatternFrame(1)) == expected);
    EXPECT_TRUE(DecryptFrame(expected) == PatternFrame(1));
}

TEST(FrameTransform, ChangesOnlyTheTwelveByteBlocksOverTheChangedEightByteBlock) {
    const std::vector<unsigned char> base = EncryptFrame(PatternFrame(2));
    for (int changed : {0, 7, 8, 20, 500, 1055}) {
        SCOPED_TRACE("changed byte " + std::to_string(changed));
        std::vector<unsigned char> frame = PatternFrame(2);
        frame[changed] ^= 0x01;
        const std::vector<unsigned char> other = EncryptFrame(frame);
        const int desStart = changed / 8 * 8;
        for (int block = 0; block < kCipherFrameSize / 12; ++block) {
            const int start = block * 12;
            const bool overlaps = start < desStart + 8 && desStart < start + 12;
            const bool differs = std::memcmp(&base[start], &other[start], 12) != 0;
            EXPECT_EQ(differs, overlaps) << "12-byte block at " << start;
        }
    }
}

TEST(FrameTransform, RepeatsIdenticalRegionsAtTheSameOffsetModulo24) {
    std::vector<unsigned char> frame = PatternFrame(3);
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
        EXPECT_FALSE(EncryptFrame(frame, key24) == cipher) << key24;
    }
    EXPECT_FALSE(EncryptFrame(frame, kKey24, "abcdefghijkm") == cipher);
    // The lowest bit of each DES key byte is a parity bit: '0' to '1', 'N' to 'O'.
    EXPECT_TRUE(EncryptFrame(frame, "1123456789ABCDEFGHIJKLMO") == cipher);
}

}  // namespace
}  // namespace poscomm
