// Sequence numbers. Each thread draws from its own generator, seeded once from
// the system's entropy source, so the application's rand() state is left alone
// and two transactions in the same second do not share a number.
#include <chrono>
#include <climits>
#include <cstdint>
#include <random>

#include "poscomm/util/util.h"

namespace poscomm {
namespace {

// The exports draw sequence numbers, so nothing here may throw: without an
// entropy source the clock and the thread's stack address seed the generator.
std::mt19937 SeededGenerator() noexcept {
    try {
        std::random_device entropy;
        std::seed_seq seed{entropy(), entropy(), entropy(), entropy()};
        return std::mt19937(seed);
    } catch (...) {
        int onThisStack = 0;
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        return std::mt19937(
            static_cast<std::uint32_t>(now) ^
            static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&onThisStack)));
    }
}

std::mt19937& ThreadGenerator() noexcept {
    thread_local std::mt19937 generator = SeededGenerator();
    return generator;
}

}  // namespace

int RandomNumber(int digits) noexcept {
    // 10^digits - 1 as the top of the range; more digits than an int holds
    // give the whole non-negative int range.
    long long top = 1;
    for (int i = 0; i < digits && top <= INT_MAX; ++i) top *= 10;
    top = (top - 1 > INT_MAX) ? INT_MAX : top - 1;
    std::uniform_int_distribution<int> range(0, static_cast<int>(top));
    return range(ThreadGenerator());
}

}  // namespace poscomm
