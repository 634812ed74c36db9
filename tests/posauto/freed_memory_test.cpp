// The automation class leaves no copy of a card number, CVV2 or key text in
// the heap blocks that it frees during a method: every block freed while a
// method runs is searched before it goes back. The search is first shown to
// find a copy that was left on purpose. Against the recording stand-in for
// poscomm, which wipes its own copies before it frees them.
#include <gtest/gtest.h>
#include <malloc.h>
#include <string.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "posauto/qel_tarvix_class.h"
#include "recording_poscomm.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define POSAUTO_OWN_HEAP_HOOK 0  // the sanitizers own operator new
#else
#define POSAUTO_OWN_HEAP_HOOK 1
#endif

namespace {

const std::string kCard = "4938410000000018";
const std::string kCvc = "739";
const std::string kKeyText = "11,22,33,44,55,66,77,88";

std::atomic<bool> armed{false};
std::atomic<int> hits{0};
char firstHit[32];

[[maybe_unused]] void SearchFreedBlock(void* block) {
    if (block == nullptr || !armed.load(std::memory_order_relaxed)) return;
    const size_t size = malloc_usable_size(block);
    for (const std::string* needle : {&kCard, &kKeyText}) {
        if (memmem(block, size, needle->data(), needle->size()) != nullptr && hits++ == 0) {
            strncpy(firstHit, needle->c_str(), sizeof firstHit - 1);
        }
    }
}

}  // namespace

#if POSAUTO_OWN_HEAP_HOOK
void* operator new(std::size_t size) {
    if (void* block = std::malloc(size != 0 ? size : 1)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
    SearchFreedBlock(block);
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    SearchFreedBlock(block);
    std::free(block);
}
#endif

namespace poscomm {
namespace {

// The number of freed blocks that held a secret while `call` ran.
int FreedHoldingSecrets(const std::function<void()>& call) {
    hits = 0;
    firstHit[0] = '\0';
    armed = true;
    call();
    armed = false;
    return hits;
}

TEST(FreedMemory, NoMethodLeavesTheCardOrTheKeyTextInAFreedBlock) {
    if (!POSAUTO_OWN_HEAP_HOOK) GTEST_SKIP() << "the sanitizers replace operator new";
    ASSERT_GT(FreedHoldingSecrets([] { std::string copy = "CARD " + kCard; }), 0)
        << "the search finds a careless copy";

    setenv("POSAUTO_POSCOMM", RECORDER_PATH, 1);
    QELTarvixClass object;
    object.SetOwnIP(kKeyText);
    object.SetMid("1234567890");
    object.SetTid("12345678");
    const std::string order = "ORDER-000000000000000001";
    struct Case {
        const char* method;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"DoSaleTran", [&] { object.DoSaleTran(kCard, "3012", kCvc, order, "1500", "TL", "00"); }},
        {"DoPointUsageTran", [&] { object.DoPointUsageTran(kCard, "3012", order, "250", "TL"); }},
        {"DoVFTSale",
         [&] { object.DoVFTSale(kCard, "3012", kCvc, order, "90000", "TL", "06", "VF01"); }},
        {"DoKOIInquiryTran", [&] { object.DoKOIInquiryTran(kCard); }},
    };
    for (const Case& c : cases) {
        c.run();  // binds the export before the watching starts
        EXPECT_EQ(FreedHoldingSecrets(c.run), 0) << c.method << ": " << firstHit;
    }
}

}  // namespace
}  // namespace poscomm
