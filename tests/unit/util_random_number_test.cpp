#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <thread>

#include "poscomm/util/util.h"

namespace {

// Qel_CCExTransaction and the inquiry flows draw their sequence numbers with
// it, and no exception may leave an export.
static_assert(noexcept(poscomm::RandomNumber(3)), "RandomNumber must not throw");

TEST(RandomNumber, StaysWithinTheDigitsAndSpreadsOverThem) {
    struct Case {
        int digits;
        int top;
    };
    const Case cases[] = {{1, 9}, {3, 999}, {4, 9999}, {0, 0}};
    for (const Case& c : cases) {
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) {
            const int n = poscomm::RandomNumber(c.digits);
            ASSERT_GE(n, 0);
            ASSERT_LE(n, c.top) << c.digits << " digits";
            seen.insert(n);
        }
        // 2000 fair draws cover all ten one-digit values and hit well over
        // a thousand distinct four-digit ones.
        if (c.digits == 1) {
            EXPECT_EQ(seen.size(), 10u);
        }
        if (c.digits == 4) {
            EXPECT_GT(seen.size(), 1500u);
            EXPECT_GT(*seen.rbegin(), 999);
        }
    }
}

TEST(RandomNumber, LeavesTheApplicationsRandStateAlone) {
    std::srand(1234);
    const int expected = std::rand();
    std::srand(1234);
    for (int i = 0; i < 10; ++i) poscomm::RandomNumber(3);
    EXPECT_EQ(std::rand(), expected);
}

TEST(RandomNumber, ThreadsDoNotShareASequence) {
    // Two threads started at once would draw the same numbers if their
    // generators were seeded from the clock.
    int first[8], second[8];
    std::thread a([&] {
        for (int& n : first) n = poscomm::RandomNumber(9);
    });
    std::thread b([&] {
        for (int& n : second) n = poscomm::RandomNumber(9);
    });
    a.join();
    b.join();
    EXPECT_FALSE(std::equal(std::begin(first), std::end(first), std::begin(second)));
}

}  // namespace
