// Our Triple DES against OpenSSL's Triple DES in ECB mode, and the whole
// frame transform against OpenSSL's Triple DES followed by Crypto++'s 3-Way,
// on random frames and keys.

#include <cryptopp/3way.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "poscomm/cipher/cipher_context.h"
#include "poscomm/cipher/triple_des.h"
#include "support/triple_des_blocks.h"

namespace poscomm {
namespace {

using test::CBlockCipher;
using test::CTripleDesDecryptor;
using test::CTripleDesEncryptor;
using Bytes = std::vector<unsigned char>;

// Keeps the low eight bits of each draw. The generator comes by reference, so successive calls go
// on in one sequence, and the tests' fixed seeds make a failing round repeatable.
Bytes RandomBytes(std::mt19937& random, size_t count) {
    Bytes bytes(count);
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
    return bytes;
}

// Needs a 24-byte key and a whole number of 8-byte blocks, since padding is off; the output is
// then exactly as long as the input.
Bytes OpenSslTripleDesEcb(const Bytes& key, const Bytes& data, bool encrypt) {
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    Bytes out(data.size());
    int written = 0;
    // The chain stops at the first call that fails, and written then keeps its 0. With no padding,
    // the update call delivers every block, so no final call is needed.
    bool ok = context != nullptr &&
              EVP_CipherInit_ex(context, EVP_des_ede3_ecb(), nullptr, key.data(), nullptr,
                                encrypt ? 1 : 0) == 1 &&
              EVP_CIPHER_CTX_set_padding(context, 0) == 1 &&
              EVP_CipherUpdate(context, out.data(), &written, data.data(),
                               static_cast<int>(data.size())) == 1;
    EVP_CIPHER_CTX_free(context);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns one.
    EXPECT_TRUE(ok);
    EXPECT_EQ(written, static_cast<int>(data.size()));
    return out;
}

// Works on its own copy, so the caller's frame can be compared afterwards. The cipher sees only
// where a block starts, so the size must be a multiple of BlockSize or the last block would run
// past the end.
Bytes Transform(const CBlockCipher& cipher, Bytes data) {
    for (size_t at = 0; at < data.size(); at += cipher.BlockSize())
        cipher.TransformBlockInPlace(&data[at]);
    return data;
}

TEST(TripleDesCrossCheck, MatchesOpenSslOnRandomFramesAndKeys) {
    std::mt19937 random(20261222);
    for (int round = 0; round < 64; ++round) {
        const Bytes key = RandomBytes(random, kTripleDesKeySize);
        const Bytes frame = RandomBytes(random, kCipherFrameSize);
        const Bytes cipher = Transform(CTripleDesEncryptor(key.data()), frame);
        ASSERT_TRUE(cipher == OpenSslTripleDesEcb(key, frame, true)) << "round " << round;
        ASSERT_TRUE(Transform(CTripleDesDecryptor(key.data()), cipher) == frame)
            << "round " << round;
        // Decrypts the random frame directly, so the decryptor is held against OpenSSL and not
        // only against our own encryptor.
        ASSERT_TRUE(Transform(CTripleDesDecryptor(key.data()), frame) ==
                    OpenSslTripleDesEcb(key, frame, false))
            << "round " << round;
    }
}

TEST(FrameTransformCrossCheck, IsOpenSslTripleDesThenCryptoppThreeWay) {
    std::mt19937 random(1056);
    for (int round = 0; round < 32; ++round) {
        // The context takes its keys as texts, so the keys are printable here.
        std::string key24(24, ' '), key12(12, ' ');
        // Gives '!' (33) to '~' (126), as 33 + 93 = 126. No zero byte can occur, which would cut
        // the key short when it is passed as a C string.
        for (char& c : key24) c = static_cast<char>('!' + random() % 94);
        for (char& c : key12) c = static_cast<char>('!' + random() % 94);
        const Bytes frame = RandomBytes(random, kCipherFrameSize);

        Bytes expected = OpenSslTripleDesEcb(Bytes(key24.begin(), key24.end()), frame, true);
        CryptoPP::ThreeWayEncryption threeWay(reinterpret_cast<const CryptoPP::byte*>(key12.data()),
                                              key12.size());
        // 3-Way works on 12-byte blocks and runs over the Triple DES output in place. The frame
        // size must therefore divide by both 8 and 12, that is by 24.
        for (size_t at = 0; at < expected.size(); at += 12) threeWay.ProcessBlock(&expected[at]);

        CCipherContext context(key24.c_str(), key12.c_str());
        Bytes transformed = frame;
        context.EncryptFrame(transformed.data());
        ASSERT_TRUE(transformed == expected) << "round " << round;
        // Runs on the encrypted buffer itself, so it has to undo the 3-Way layer before the Triple
        // DES layer to give the frame back.
        context.DecryptFrame(transformed.data());
        ASSERT_TRUE(transformed == frame) << "round " << round;
    }
}

}  // namespace
}  // namespace poscomm
