// Inputs that the fuzz targets (fuzz/) found to break a reader, kept as
// regression tests. Each case says what went wrong.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "poscomm/cipher/cipher.h"
#include "poscomm/framing/secure_envelope.h"
#include "support/test_keys.h"

namespace poscomm {
namespace {

// An answer block without ETX made Decrypt's LRC check read the three bytes
// behind the caller's 1056-byte block, and accept the block when those bytes
// happened to fit. Bytes behind the block must neither be read nor decide.
TEST(FuzzFindings, EnvelopeDecryptReadsNothingBehindTheBlock) {
    const char* keyText = "12,34,56,78,90,12,34,56";
    std::vector<char> plain(kPacketCapacity, '\0');
    plain[0] = 0x02;
    std::memset(&plain[1], 'A', kCipherFrameSize - 1);  // no ETX anywhere

    CSecureEnvelope sender;
    sender.SetMid("0123456789");
    int length = kCipherFrameSize;
    ASSERT_GT(sender.Build(keyText, plain.data(), &length), 0) << sender.GetErrorText();

    CSecureEnvelope receiver;
    ASSERT_EQ(receiver.Read(plain.data(), static_cast<unsigned>(length)), 1);
    // Behind the block: the two bytes an unbounded check folds and compares,
    // set so that they would make the LRC come out right.
    std::vector<char> out(kCipherFrameSize + 3, '\0');
    out[kCipherFrameSize + 2] = 'A';
    unsigned outLength = 0;
    EXPECT_EQ(receiver.Decrypt(keyText, out.data(), &outLength), 0);
    EXPECT_EQ(receiver.GetErrorText(), "DECRYPTION ERROR (LRC) ");
    EXPECT_EQ(out[kCipherFrameSize], '\0');
    EXPECT_EQ(out[kCipherFrameSize + 2], 'A');
    EXPECT_EQ(out[1], 'A') << "the block is still written";
}

}  // namespace
}  // namespace poscomm
