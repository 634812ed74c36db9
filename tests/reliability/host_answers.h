#ifndef POSCOMM_TESTS_RELIABILITY_HOST_ANSWERS_H
#define POSCOMM_TESTS_RELIABILITY_HOST_ANSWERS_H

// A host's answers to a card sale as they travel, for the tests that play
// the host themselves: the plain frame laid out at the card answer's
// offsets, enciphered in place or wrapped in an envelope, and garbage.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "poscomm/api/version_text.h"
#include "poscomm/cipher/cipher.h"
#include "poscomm/framing/secure_envelope.h"
#include "poscomm/util/util.h"

namespace poscomm_test {

constexpr char kMid[] = "0123456789";
constexpr char kPlainKey[] = "10.20.30.40";
constexpr char kEnvelopeKey[] = "12,34,56,78,90,12,34,56";
// The answer's authorisation code and host log key, side by side as only
// the answer frame holds them.
constexpr char kAnswerCodes[] = "A1B2C3123456789012345678";

// Under a slow checker (Valgrind) every wait and time bound of these tests
// grows by POSCOMM_TEST_TIME_SCALE.
inline int TimeScale() {
    const char* scale = std::getenv("POSCOMM_TEST_TIME_SCALE");
    const int value = scale != nullptr ? std::atoi(scale) : 1;
    return value > 1 ? value : 1;
}

// An approved sale answer, STX to LRC, laid out at the card answer's offsets.
inline std::string PlainAnswer(bool rightLRC = true) {
    std::string body(151, ' ');
    auto at = [&body](size_t offset, const std::string& text) {
        body.replace(offset - 1, text.size(), text);
    };
    at(1, "12345678");
    at(9, "001");
    at(12, "00");
    at(15, kAnswerCodes);
    at(39, "00");
    at(41, "000000000000");
    at(84, "00001500");
    at(92, "000000");
    at(102, "0100");
    at(106, "0000");
    at(110, "000000001500");
    at(122, "00050000");
    at(130, "000000050000");
    at(144, "NNNNN   ");
    std::string frame = "\x02" + body + "\x03";
    char lrc = static_cast<char>(poscomm::ComputeLRC(frame.data() + 1, frame.size() - 1));
    frame += rightLRC ? lrc : static_cast<char>(lrc ^ 0x5A);
    return frame;
}

// A host error answer, STX to LRC: "SS", the four-digit frame length (or
// `lengthField` when given), "TVXERR", the eight flags, then for each flag
// of the first four that is "Y" the entry's code (4) and text (120), both
// padded with blanks, from `entries` in order.
inline std::string ErrorAnswer(const std::string& flags, const std::vector<std::string>& entries,
                               const char* lengthField = nullptr) {
    std::string body = "TVXERR" + flags;
    for (size_t i = 0; i + 1 < entries.size(); i += 2) {
        std::string code = entries[i], text = entries[i + 1];
        code.resize(4, ' ');
        text.resize(120, ' ');
        body += code + text;
    }
    char length[8];
    std::snprintf(length, sizeof length, "%04zu", body.size() + 9);
    std::string frame =
        std::string("\x02SS") + (lengthField ? lengthField : length) + body + "\x03";
    frame += static_cast<char>(poscomm::ComputeLRC(frame.data() + 1, frame.size() - 1));
    return frame;
}

// The answer as it travels: enciphered in place, or in an envelope.
inline std::string Wire(const std::string& plain, bool enveloped) {
    std::vector<unsigned char> block(poscomm::kPacketCapacity, 0);
    std::memcpy(block.data(), plain.data(), plain.size());
    if (!enveloped) {
        EXPECT_FALSE(poscomm::EncryptMessage(kPlainKey, block.data(), block.data()).Failed());
        return std::string(block.begin(), block.begin() + poscomm::kCipherFrameSize);
    }
    poscomm::CSecureEnvelope host;
    host.SetMid(kMid);
    host.SetVersionText(poscomm::VersionText());
    int length = static_cast<int>(plain.size());
    EXPECT_GT(host.Build(kEnvelopeKey, reinterpret_cast<char*>(block.data()), &length), 0);
    return std::string(block.begin(), block.begin() + length);
}

// Pseudo-random bytes, the same on every run.
inline std::string Garbage(size_t count) {
    std::string bytes(count, '\0');
    unsigned state = 20261222u;
    for (char& b : bytes) {
        state = state * 1103515245u + 12345u;
        b = static_cast<char>(state >> 16);
    }
    return bytes;
}

}  // namespace poscomm_test

#endif
