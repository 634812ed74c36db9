#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>

#include "poscomm/framing/host_error_message.h"
#include "poscomm/framing/secure_envelope.h"

namespace {

constexpr char kCard[] = "4543210987654321";

// Builds an object in raw storage, lets it take in the card number, releases
// it, and reports whether the digits are still to be found in its storage.
template <typename Message, typename Fill>
bool CardSurvivesRelease(Fill fill) {
    alignas(Message) unsigned char storage[sizeof(Message)];
    Message* message = new (storage) Message();
    fill(*message);
    const std::string card(kCard);
    const bool heldWhileAlive = std::search(storage, storage + sizeof storage, card.begin(),
                                            card.end()) != storage + sizeof storage;
    message->~Message();
    const bool heldAfter = std::search(storage, storage + sizeof storage, card.begin(),
                                       card.end()) != storage + sizeof storage;
    EXPECT_TRUE(heldWhileAlive);  // else the test shows nothing
    return heldAfter;
}

TEST(Wipe, FramesAndReceivedBytesDoNotOutliveTheirObjects) {
    EXPECT_FALSE(
        CardSurvivesRelease<poscomm::CHostErrorMessage>([](poscomm::CHostErrorMessage& message) {
            const std::string frame = std::string("\x02SS0147TVXERRYNNNNNNN0012") + kCard +
                                      std::string(104, ' ') + "\x03";
            message.Read(frame.data(), static_cast<int>(frame.size()));
        }));
    EXPECT_FALSE(CardSurvivesRelease<poscomm::CSecureEnvelope>([](poscomm::CSecureEnvelope& e) {
        const std::string frame =
            std::string("\x02SS0048ENCTRVX1NNNNNNNN\x01\x23\x45\x67\x89\x00\x16", 30) + kCard +
            std::string("\x03\x00", 2);
        e.Read(frame.data(), static_cast<unsigned>(frame.size()));
    }));
}

}  // namespace
