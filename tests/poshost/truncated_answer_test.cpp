// The truncate fault's plain answer always fails the terminal's frame check:
// whatever the answer's bytes, the terminal that deciphers what arrived
// (zero bytes behind it) finds an LRC that does not hold. Short answers, like
// a point inquiry's, have a single whole block below half their length, on
// which the check holds once in 256 answers.

#include "tools/poshost/rules/truncated_answer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "poscomm/cipher/cipher.h"
#include "poscomm/util/util.h"
#include "tools/poshost/wire/frame_cipher.h"

namespace {

// A plain card answer of `body` (STX, body, ETX, LRC), enciphered as the
// host sends it.
std::string EncipheredAnswer(const std::string& body) {
    unsigned char frame[poshost::kCipherFrame] = {};
    frame[0] = 0x02;
    std::memcpy(frame + 1, body.data(), body.size());
    frame[1 + body.size()] = 0x03;
    unsigned char lrc = 0;
    for (std::size_t i = 1; i <= 1 + body.size(); ++i) lrc ^= frame[i];
    frame[2 + body.size()] = lrc;
    EXPECT_TRUE(poshost::EncipherMessage("1111", frame));
    return std::string(reinterpret_cast<char*>(frame), sizeof frame);
}

TEST(PoshostTruncatedAnswer, NeverPassesTheTerminalsFrameCheck) {
    poshost::DecodedRequest request;
    request.mode = "plain";
    request.keyText = "1111";
    struct Shape {
        const char* name;
        std::size_t bodyLength;
    } shapes[] = {{"a point answer", 40}, {"a card answer", 160}};
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        int passed = 0;
        // With one key the missing blocks decipher alike, and the check
        // holds when the bytes that arrived have the one XOR that matches
        // them: two bytes among the first block's take every XOR in turn.
        for (int value = 0; value < 256; ++value) {
            const int other = (value ^ 0x40) != 0x03 ? 0x40 : 0x20;  // neither is ETX
            std::string body = "0000" + std::string(shape.bodyLength - 4, '7');
            body[4] = static_cast<char>(value ^ other);
            body[5] = static_cast<char>(other);
            const std::string sent = poshost::TruncatedAnswer(EncipheredAnswer(body), request);
            ASSERT_LT(sent.size(), 3 + body.size());
            unsigned char terminal[2048] = {};
            std::memcpy(terminal, sent.data(), sent.size());
            ASSERT_FALSE(poscomm::DecryptMessage("1111", terminal, terminal).Failed());
            passed += poscomm::CheckLRCToEnd(terminal + 1, poshost::kCipherFrame) ? 1 : 0;
        }
        EXPECT_EQ(passed, 0);
    }
}

}  // namespace
