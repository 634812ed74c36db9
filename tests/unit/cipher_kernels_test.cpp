// Every cipher kernel this processor can run meets the published known
// answers and gives the bytes of the block functions on random keys and data,
// for block counts around the kernels' batch edges.

#include "poscomm/cipher/cipher_kernels.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "poscomm/cipher/three_way.h"
#include "poscomm/cipher/triple_des.h"
#include "support/cipher_known_answers.h"
#include "support/hex.h"
#include "support/three_way_blocks.h"
#include "support/triple_des_blocks.h"

namespace poscomm {
namespace {

using test::CThreeWayBlocks;
using test::CTripleDesDecryptor;
using test::CTripleDesEncryptor;
using test::FromHex;
using test::KnownAnswer;
using test::ToHex;

// Each byte is the low eight bits of one draw. The generator is passed by reference so that
// successive calls continue its sequence; with a copy, every call would return the same bytes from
// the start.
std::vector<unsigned char> RandomBytes(std::mt19937& random, size_t count) {
    std::vector<unsigned char> bytes(count);
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
    return bytes;
}

std::vector<CipherKernels> Kernels() {
    // The array has eight slots and the returned count must stay within them, as the range up to n
    // is copied without another check. The caller gets its own copies, independent of this local
    // array.
    CipherKernels kernels[8];
    int n = AvailableCipherKernels(kernels, 8);
    return {kernels, kernels + n};
}

// 1 and 132 (a whole frame) and the edges of 64-, 128- and 256-block batches.
const int kBlockCounts[] = {1, 5, 63, 64, 65, 127, 128, 129, 132, 255, 256, 257, 300};

// The data once block by block through `blockCipher`, once through `run` over
// all blocks, for every block count.
template <typename Cipher, typename RunKernel>
void ExpectSameAsBlockFunction(const Cipher& blockCipher, RunKernel run, std::mt19937& random) {
    const int blockSize = blockCipher.BlockSize();
    for (int count : kBlockCounts) {
        SCOPED_TRACE("blocks " + std::to_string(count));
        // Fresh data is drawn for every count, and its length is always a whole number of blocks:
        // 65 blocks of 8 bytes make 520 bytes, which is one batch of 64 and a single block left
        // over.
        const std::vector<unsigned char> data = RandomBytes(random, size_t(count) * blockSize);
        std::vector<unsigned char> expected = data;
        for (int at = 0; at < count * blockSize; at += blockSize)
            blockCipher.TransformBlockInPlace(&expected[at]);
        std::vector<unsigned char> actual = data;
        run(actual.data(), count);
        // The comparison covers the whole buffer, so a kernel that skips a trailing block fails
        // too. A failure ends the remaining counts for this cipher object only.
        ASSERT_EQ(ToHex(actual), ToHex(expected));
    }
}

TEST(CipherKernels, ThePortableKernelsComeFirstAndTheSelectedOneIsAvailable) {
    const std::vector<CipherKernels> kernels = Kernels();
    // The check must come before kernels[0] is read, since indexing an empty vector is undefined.
    // The last test in this file also relies on the portable entry being first.
    ASSERT_FALSE(kernels.empty());
    EXPECT_EQ(std::string(kernels[0].name), "portable");
    bool found = false;
    // The match is made on the Triple DES function pointer, not on the name.
    for (const CipherKernels& k : kernels)
        found |= k.tripleDes == SelectedCipherKernels().tripleDes;
    EXPECT_TRUE(found) << SelectedCipherKernels().name;
}

// One known answer through a kernel: `encipher` must give the ciphertext and
// `decipher` the plaintext back, all blocks of the value in one call.
template <typename RunKernel>
void ExpectKernelKnownAnswer(const KnownAnswer& value, RunKernel encipher, RunKernel decipher) {
    SCOPED_TRACE(std::string("key ") + value.key + " plaintext " + value.plaintext);
    std::vector<unsigned char> blocks = FromHex(value.plaintext);
    encipher(blocks);
    EXPECT_EQ(ToHex(blocks), value.ciphertext);
    decipher(blocks);
    EXPECT_EQ(ToHex(blocks), value.plaintext);
}

// The published known answers through one kernel set.
void ExpectKnownAnswers(const CipherKernels& kernel) {
    using Blocks = std::vector<unsigned char>;
    SCOPED_TRACE(kernel.name);
    auto tripleDes = [&kernel](const Blocks& key, CipherDirection direction) {
        return [&kernel, key, direction](Blocks& blocks) {
            TripleDesRoundKeyBits keys;
            BuildTripleDesRoundKeyBits(key.data(), direction, keys);
            kernel.tripleDes(keys, blocks.data(), int(blocks.size() / 8));
        };
    };
    auto threeWay = [&kernel](const Blocks& key, CipherDirection direction) {
        return [&kernel, key, direction](Blocks& blocks) {
            ThreeWayRoundKeys keys;
            BuildThreeWayRoundKeys(key.data(), direction, keys);
            kernel.threeWay(keys.key, blocks.data(), int(blocks.size() / 12));
        };
    };
    // Three equal keys make Triple DES single DES, so the DES tables serve.
    for (const KnownAnswer& value : test::kDesValues) {
        const Blocks key = FromHex(std::string(value.key) + value.key + value.key);
        ExpectKernelKnownAnswer(value, tripleDes(key, CipherDirection::kEncrypt),
                                tripleDes(key, CipherDirection::kDecrypt));
    }
    for (const KnownAnswer& value : test::kTripleDesValues) {
        const Blocks key = FromHex(value.key);
        ExpectKernelKnownAnswer(value, tripleDes(key, CipherDirection::kEncrypt),
                                tripleDes(key, CipherDirection::kDecrypt));
    }
    for (const KnownAnswer& value : test::kThreeWayValues) {
        const Blocks key = FromHex(value.key);
        ExpectKernelKnownAnswer(value, threeWay(key, CipherDirection::kEncrypt),
                                threeWay(key, CipherDirection::kDecrypt));
    }
}

// Each cipher of one kernel set against its block functions, in both
// directions, on random keys and data, for every block count.
void ExpectTripleDesSameAsBlockFunctions(const CipherKernels& kernel, std::mt19937& random) {
    SCOPED_TRACE(kernel.name);
    for (int trial = 0; trial < 3; ++trial) {
        const std::vector<unsigned char> key = RandomBytes(random, kTripleDesKeySize);
        const CTripleDesEncryptor encryptor(key.data());
        const CTripleDesDecryptor decryptor(key.data());
        TripleDesRoundKeyBits encryptKeys, decryptKeys;
        BuildTripleDesRoundKeyBits(key.data(), CipherDirection::kEncrypt, encryptKeys);
        BuildTripleDesRoundKeyBits(key.data(), CipherDirection::kDecrypt, decryptKeys);
        ExpectSameAsBlockFunction(
            encryptor,
            [&](unsigned char* blocks, int count) { kernel.tripleDes(encryptKeys, blocks, count); },
            random);
        ExpectSameAsBlockFunction(
            decryptor,
            [&](unsigned char* blocks, int count) { kernel.tripleDes(decryptKeys, blocks, count); },
            random);
    }
}

void ExpectThreeWaySameAsBlockFunctions(const CipherKernels& kernel, std::mt19937& random) {
    SCOPED_TRACE(kernel.name);
    for (int trial = 0; trial < 3; ++trial) {
        const std::vector<unsigned char> key = RandomBytes(random, kThreeWayKeySize);
        const CThreeWayBlocks encryptor(key.data(), CipherDirection::kEncrypt);
        const CThreeWayBlocks decryptor(key.data(), CipherDirection::kDecrypt);
        ExpectSameAsBlockFunction(
            encryptor,
            [&](unsigned char* blocks, int count) {
                kernel.threeWay(encryptor.BlockKey(), blocks, count);
            },
            random);
        ExpectSameAsBlockFunction(
            decryptor,
            [&](unsigned char* blocks, int count) {
                kernel.threeWay(decryptor.BlockKey(), blocks, count);
            },
            random);
    }
}

TEST(CipherKernels, EveryKernelMeetsThePublishedKnownAnswers) {
    for (const CipherKernels& kernel : Kernels()) ExpectKnownAnswers(kernel);
}

TEST(CipherKernels, TripleDesGivesTheBytesOfTheBlockFunctionInBothDirections) {
    std::mt19937 random(20261222);
    for (const CipherKernels& kernel : Kernels())
        ExpectTripleDesSameAsBlockFunctions(kernel, random);
}

TEST(CipherKernels, ThreeWayGivesTheBytesOfTheBlockFunctionInBothDirections) {
    std::mt19937 random(1056);
    for (const CipherKernels& kernel : Kernels())
        ExpectThreeWaySameAsBlockFunctions(kernel, random);
}

// The AVX-512 kernels by name, so that a processor which has AVX-512 cannot
// leave them out of the tests above unnoticed, and one which has not says so.
TEST(CipherKernels, TheAvx512KernelsMeetTheKnownAnswersAndTheBlockFunctions) {
    bool processorHasThem = false;
#if defined(POSCOMM_CIPHER_X86_KERNELS)
    __builtin_cpu_init();
    processorHasThem = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
#endif
    const CipherKernels* avx512 = nullptr;
    const std::vector<CipherKernels> kernels = Kernels();
    for (const CipherKernels& kernel : kernels)
        if (std::string(kernel.name) == "avx512") avx512 = &kernel;
    if (!processorHasThem) {
        ASSERT_EQ(avx512, nullptr) << "offered on a processor without AVX-512F and VL";
        GTEST_SKIP() << "this processor (or its system) has no AVX-512F and VL: the AVX-512 "
                        "kernels' cross-checks did not run";
    }
    ASSERT_NE(avx512, nullptr) << "the processor has AVX-512F and VL, the kernels are not offered";
    // Chosen when no kernel set is named (POSCOMM_CIPHER_KERNEL may name
    // another set in this process's environment).
    EXPECT_EQ(ChooseCipherKernels("").tripleDes, avx512->tripleDes);
    ExpectKnownAnswers(*avx512);
    std::mt19937 random(512);
    ExpectTripleDesSameAsBlockFunctions(*avx512, random);
    ExpectThreeWaySameAsBlockFunctions(*avx512, random);
}

// The frame path (the selected kernels) against the portable kernels, on
// random frames and keys, through the many-block operations the frame
// transform calls.
TEST(CipherKernels, TheSelectedKernelsGiveThePortableBytesOnRandomFrames) {
    // The element is copied because the vector returned by Kernels() is destroyed at the end of
    // this statement; a reference into it would dangle.
    const CipherKernels portable = Kernels()[0];
    std::mt19937 random(88);
    for (int trial = 0; trial < 8; ++trial) {
        const std::vector<unsigned char> key24 = RandomBytes(random, kTripleDesKeySize);
        const std::vector<unsigned char> key12 = RandomBytes(random, kThreeWayKeySize);
        // The size fits both block counts used below: 132 blocks of 8 bytes and 88 blocks of 12
        // bytes each make 1056.
        const std::vector<unsigned char> frame = RandomBytes(random, 1056);

        std::vector<unsigned char> fast = frame;
        // These operations take the raw key, while the portable path below is handed round keys
        // built explicitly.
        TransformTripleDesBlocks(key24.data(), CipherDirection::kEncrypt, fast.data(), 132);
        TransformThreeWayBlocks(key12.data(), CipherDirection::kEncrypt, fast.data(), 88);

        TripleDesRoundKeyBits keys;
        BuildTripleDesRoundKeyBits(key24.data(), CipherDirection::kEncrypt, keys);
        std::vector<unsigned char> slow = frame;
        // Triple DES must run before 3-Way here as it does above; the two do not commute, so
        // swapping them on one side would give different bytes even with correct kernels.
        portable.tripleDes(keys, slow.data(), 132);
        ThreeWayRoundKeys threeWay;
        BuildThreeWayRoundKeys(key12.data(), CipherDirection::kEncrypt, threeWay);
        portable.threeWay(threeWay.key, slow.data(), 88);
        ASSERT_EQ(ToHex(fast), ToHex(slow)) << "trial " << trial;
    }
}

}  // namespace
}  // namespace poscomm
