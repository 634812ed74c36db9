// Card data and keys stay inside a call: the library prints nothing, and
// when a call returns, no copy of the card number, the key text or the
// answer is left in the memory it gave back, on the stack (the whole stack
// of a thread that runs only the call) or on the heap (every block freed during the call is read
// before it goes back). Each search is first shown to find a copy that was
// left on purpose. The calls run with the trace on, and the trace holds the
// card masked, never in full, and no key.
#include <gtest/gtest.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "poscomm/api/call_trace_lines.h"
#include "poscomm/api/card_transaction_driver.h"
#include "poscomm/api/inquiry_flows.h"
#include "poscomm/api/version_text.h"
#include "reliability/guarded_outputs.h"
#include "reliability/host_answers.h"
#include "reliability/secret_search.h"
#include "support/sale_inputs.h"
#include "support/stand_in_host.h"
#include "support/test_keys.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define POSCOMM_OWN_HEAP_HOOK 0  // the sanitizers own operator new and the stack
#else
#define POSCOMM_OWN_HEAP_HOOK 1
#endif

namespace {

// The secrets one call handles; each must be gone from freed memory.
struct Needles {
    std::vector<std::string> texts;
};

// Heap blocks freed while armed are searched before they go back.
std::atomic<bool> armed{false};
const Needles* heapNeedles = nullptr;
std::atomic<int> heapHits{0};
[[maybe_unused]] char heapHitText[64];

#if POSCOMM_OWN_HEAP_HOOK
bool Holds(const unsigned char* bytes, size_t size, const std::string& needle) {
    return size >= needle.size() && memmem(bytes, size, needle.data(), needle.size()) != nullptr;
}

void SearchFreedBlock(void* block) {
    if (block == nullptr || !armed.load(std::memory_order_relaxed)) return;
    const size_t size = malloc_usable_size(block);
    for (const std::string& n : heapNeedles->texts) {
        if (Holds(static_cast<unsigned char*>(block), size, n)) {
            if (heapHits++ == 0) std::snprintf(heapHitText, sizeof heapHitText, "%s", n.c_str());
        }
    }
}
#endif

}  // namespace

#if POSCOMM_OWN_HEAP_HOOK
// Our own operator new beside our own delete, so that both sides are malloc's.
void* operator new(std::size_t size) {
    if (void* block = std::malloc(size != 0 ? size : 1)) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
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
void operator delete[](void* block) noexcept {
    SearchFreedBlock(block);
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    SearchFreedBlock(block);
    std::free(block);
}
#endif

namespace {

using namespace poscomm_test;

constexpr char kCard[] = "4938410000000018";

// Which needles does [low, high) hold? Calls nothing while it reads.
std::vector<std::string> Holding(const Needles& needles, const unsigned char* low,
                                 const unsigned char* high) {
    bool found[8] = {};
    const size_t count = needles.texts.size() < 8 ? needles.texts.size() : 8;
    for (const unsigned char* at = low; at < high; ++at) {
        for (size_t n = 0; n < count; ++n) {
            const std::string& needle = needles.texts[n];
            const size_t length = needle.size();
            if (found[n] || static_cast<size_t>(high - at) < length) continue;
            size_t i = 0;
            while (i < length && at[i] == static_cast<unsigned char>(needle[i])) ++i;
            if (i == length) found[n] = true;
        }
    }
    std::vector<std::string> result;
    for (size_t n = 0; n < count; ++n)
        if (found[n]) result.push_back(needles.texts[n]);
    return result;
}

// The watched call runs on a thread whose stack is mapped here and read whole
// while the thread waits, after the call, in a loop that calls nothing.
// Nothing else ever runs on that stack: not the stdio and descriptor calls
// around the call, whose first use goes through the dynamic linker's lazy
// binding (which saves the whole vector register state, kilobytes on an
// AVX-512 processor, on the stack), nor the thread's own exit.
class WatchedStack {
  public:
    static constexpr size_t kSize = 4 << 20;

    WatchedStack() {
        void* mapped = mmap(nullptr, kSize, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        low = mapped == MAP_FAILED ? nullptr : static_cast<unsigned char*>(mapped);
    }
    ~WatchedStack() {
        if (low != nullptr) munmap(low, kSize);
    }
    WatchedStack(const WatchedStack&) = delete;
    WatchedStack& operator=(const WatchedStack&) = delete;

    // Runs call on this stack with the heap hook armed; returns the needles
    // that the stack still holds once it has returned.
    std::vector<std::string> Run(const std::function<void()>& call, const Needles& needles) {
        if (low == nullptr) {
            ADD_FAILURE() << "cannot map the watched stack";
            return {};
        }
        Watch watch{&call, &needles, {false}, {false}};
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstack(&attributes, low, kSize);
        pthread_t thread;
        const int started = pthread_create(&thread, &attributes, &WatchedThread, &watch);
        pthread_attr_destroy(&attributes);
        if (started != 0) {
            ADD_FAILURE() << "cannot start the watched thread";
            return {};
        }
        while (!watch.returned.load(std::memory_order_acquire)) sched_yield();
        std::vector<std::string> holds = Holding(needles, low, low + kSize);
        watch.searched.store(true, std::memory_order_release);
        pthread_join(thread, nullptr);
        return holds;
    }

  private:
    struct Watch {
        const std::function<void()>* call;
        const Needles* needles;
        std::atomic<bool> returned;
        std::atomic<bool> searched;
    };

    static void* WatchedThread(void* argument) {
        Watch& watch = *static_cast<Watch*>(argument);
        heapNeedles = watch.needles;
        heapHits = 0;
        armed = true;
        (*watch.call)();
        armed = false;
        watch.returned.store(true, std::memory_order_release);
        while (!watch.searched.load(std::memory_order_acquire)) __builtin_ia32_pause();
        return nullptr;
    }

    unsigned char* low = nullptr;
};

// A call that leaves its copy of the card behind on purpose.
__attribute__((noinline)) void CarelessCall(const char* card) {
    volatile char copy[64];
    for (size_t i = 0; i <= std::strlen(card); ++i) copy[i] = card[i];
    asm volatile("" : : "r"(copy) : "memory");
    std::string onHeap = std::string("CARD ") + card;  // freed unwiped
    (void)onHeap;
}

struct Captured {
    std::string printed;
    std::vector<std::string> stackHolds;  // the needles left on the call's stack
};

// Runs the call on a watched stack with standard output and error going to a
// file and the heap hook armed; returns what the call printed and left on
// its stack.
Captured RunWatched(const std::function<void()>& call, const Needles& needles) {
    std::fflush(stdout);
    std::fflush(stderr);
    char path[] = "/tmp/poscomm-secrets-XXXXXX";
    const int file = mkstemp(path);
    const int savedOut = dup(1), savedErr = dup(2);
    dup2(file, 1);
    dup2(file, 2);
    Captured c;
    {
        WatchedStack stack;
        c.stackHolds = stack.Run(call, needles);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    close(savedOut);
    close(savedErr);
    char chunk[512];
    lseek(file, 0, SEEK_SET);
    for (ssize_t n; (n = read(file, chunk, sizeof chunk)) > 0;)
        c.printed.append(chunk, static_cast<size_t>(n));
    close(file);
    unlink(path);
    return c;
}

// The host's answers, made before the watching starts (they are the host's
// copies, not the library's).
const std::string& AnswerWire(bool enveloped) {
    static const std::string plain = Wire(PlainAnswer(), false);
    static const std::string envelope = Wire(PlainAnswer(), true);
    return enveloped ? envelope : plain;
}

// The trace file that every call below writes to.
const std::string& TracePath() {
    static const std::string path = [] {
        char name[] = "/tmp/poscomm-secrets-trace-XXXXXX";
        const int file = mkstemp(name);
        close(file);
        return std::string(name);
    }();
    return path;
}

// The trace's lines without their time stamp and process and thread numbers,
// whose digits could spell the CVV2.
std::string ReadTrace() {
    std::ifstream file(TracePath(), std::ios::binary);
    std::stringstream all;
    all << file.rdbuf();
    return poscomm_test::Joined(poscomm_test::LinesWithoutHeads(all.str(), 2));
}

// A card sale through the driver against a host that answers it, traced as
// the exports trace it.
void CardSale(bool enveloped) {
    StandInHost host(enveloped ? 1100 : 1056, {SendBytes(AnswerWire(enveloped))});
    GuardedOutputs o;
    poscomm::CardTransactionInputs in =
        SaleInputs(enveloped ? kEnvelopeKey : kPlainKey, host.Port(), kMid);
    in.ccno = kCard;
    in.authcode = o.Authcode.Get();
    in.cvc = "987";
    in.hostlogkey = o.Hostlogkey.Get();
    poscomm::ExchangeTiming t;
    t.interByteMs = 200;
    const poscomm::CallTrace trace(TracePath().c_str(), "Qel_CCTransaction");
    poscomm::TraceCardCall(trace, in, poscomm::kKindCardTransaction);
    const int result =
        poscomm::RunCardTransaction(in, o.Pointers(), poscomm::kKindCardTransaction, t, trace);
    poscomm::TraceResult(trace, result, o.Pointers().ApprovedCode, o.Pointers().ResponseCode);
    EXPECT_EQ(result, 100);
}

// A KOI inquiry or VFT transaction whose request reaches a host that answers
// with garbage (the request has been laid out, enciphered and sent).
void Inquiry(const char* vftkind) {
    StandInHost host(1056, {SendBytes(Garbage(1056))});
    char approved[2], count[4], code[5], text[2046], records[poscomm::kCampaignRecordSlots][121];
    char instnumber[3] = "03", hostlogkey[19] = "", authcode[7] = "", instNumber[3], instAmount[13],
         point[10], pointTL[13], tpPoint[10], tpPointTL[13], vftAmount[13], rate[7], days[5];
    poscomm::ExchangeTiming t;
    t.interByteMs = 200;
    const poscomm::CallTrace trace(TracePath().c_str(), "Qel_VFTTransaction_KOI");
    poscomm::TraceInquiryCall(trace, "inquiry", "127.0.0.1", host.Port(), kCard);
    if (vftkind == nullptr) {
        poscomm::KOIInquiryArgs a{"127.0.0.1", kPlainKey, host.Port(), kMid, "12345678", kCard,
                                  approved,    count,     {},          code, text};
        for (int i = 0; i < poscomm::kCampaignRecordSlots; ++i) a.CampRecord[i] = records[i];
        EXPECT_EQ(poscomm::RunKOIInquiry(a, t, trace), 103);
        return;
    }
    poscomm::VFTTransactionArgs a{
        "127.0.0.1", kPlainKey,  host.Port(), kMid,       "12345678",
        vftkind,     kCard,      "3012",      "987",      "",
        "VF06",      "150000",   "TL",        instnumber, "ORDER-000000000000000001",
        "",          hostlogkey, authcode,    approved,   instNumber,
        instAmount,  point,      pointTL,     tpPoint,    tpPointTL,
        vftAmount,   rate,       days,        code,       text};
    EXPECT_EQ(poscomm::RunVFTTransaction(a, t, trace), 103);
}

TEST(Secrets, TheSearchesFindACopyLeftOnPurpose) {
    if (!POSCOMM_OWN_HEAP_HOOK) GTEST_SKIP() << "the sanitizers own the stack and the heap";
    const Needles needles{{kCard}};
    const Captured captured = RunWatched([] { CarelessCall(kCard); }, needles);
    EXPECT_EQ(captured.stackHolds, std::vector<std::string>{kCard});
#if POSCOMM_OWN_HEAP_HOOK
    EXPECT_GT(heapHits.load(), 0);
#endif
}

struct SecretCase {
    const char* name;
    std::function<void()> call;
    std::vector<std::string> needles;
};

TEST(Secrets, NoCallPrintsOrLeavesCardDataOrKeysBehind) {
    AnswerWire(false);
    const std::string phrase = poscomm::test::kTestPhrase24;
    const SecretCase cases[] = {
        {"plain card sale", [] { CardSale(false); }, {kCard, kPlainKey, kAnswerCodes, phrase}},
        {"enveloped card sale",
         [] { CardSale(true); },
         {kCard, kEnvelopeKey, kAnswerCodes, phrase}},
        {"KOI inquiry", [] { Inquiry(nullptr); }, {kCard, kPlainKey, phrase}},
        {"VFT sale", [] { Inquiry("0"); }, {kCard, kPlainKey, phrase}},
        {"VFT inquiry", [] { Inquiry("3"); }, {kCard, kPlainKey, phrase}},
    };
    for (const SecretCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Needles needles{c.needles};
        const Captured captured = RunWatched(c.call, needles);
        EXPECT_EQ(captured.printed, "") << "the library printed something";
        if (!POSCOMM_OWN_HEAP_HOOK) continue;  // the sanitizers own the stack and the heap
        EXPECT_EQ(captured.stackHolds, std::vector<std::string>{}) << "left on the stack";
#if POSCOMM_OWN_HEAP_HOOK
        EXPECT_EQ(heapHits.load(), 0) << "freed unwiped on the heap: " << heapHitText;
#endif
    }

    const std::string trace = ReadTrace();
    std::remove(TracePath().c_str());
    EXPECT_NE(trace.find("card 4938********0018"), std::string::npos) << trace;
    EXPECT_NE(trace.find("frame check: the LRC holds"), std::string::npos) << trace;
    const std::string secrets[] = {kCard,        kPlainKey, kEnvelopeKey,
                                   kAnswerCodes, phrase,    poscomm::test::kTestPhrase12};
    for (const std::string& secret : secrets)
        EXPECT_EQ(trace.find(secret), std::string::npos) << "the trace shows " << secret << ":\n"
                                                         << trace;
    // The CVV2 as a number of its own: the loopback host's port, which the
    // trace names, may hold its three digits.
    EXPECT_FALSE(poscomm_test::HoldsNumber(trace, "987")) << "the trace shows the CVV2:\n" << trace;
}

}  // namespace
