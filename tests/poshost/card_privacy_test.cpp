// The card digest that the host's books and journal keep instead of the card
// number: HMAC-SHA-256 under "poshost card token:" and the two cipher
// phrases (here the test keys'), its first 16 bytes in hexadecimal. A journal
// of an earlier run must find its cards again, so the values stay fixed. They
// come from the openssl command line:
//   printf %s CARD | openssl dgst -sha256 -hmac "poshost card token:PHRASE24PHRASE12"

#include "tools/poshost/server/card_privacy.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

struct TokenCase {
    const char* card;
    const char* token;
};

const TokenCase kTokens[] = {
    {"4938410000000018", "6259d39678d7df7189cf8fddc12e7e5c"},
    {"4938410000009019", "b095a2d0959ffa396cee9a7524b9c787"},
    {"5400000000000005", "7af75ace160cd1e90191f6f5b54a4d07"},
};

TEST(CardTokenKey, GivesTheKeyedDigestThatTheJournalKeeps) {
    const poshost::CardTokenKey key;
    for (const TokenCase& c : kTokens) EXPECT_EQ(key.Token(c.card), c.token) << c.card;
}

// One prepared key serves all connection threads at once.
TEST(CardTokenKey, GivesEveryThreadTheSameDigests) {
    const poshost::CardTokenKey key;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&key, &wrong] {
            for (int i = 0; i < 300; ++i) {
                const TokenCase& c = kTokens[i % 3];
                if (key.Token(c.card) != c.token) ++wrong;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
