// The frame's cipher work timed kernel by kernel, in a program that builds
// natively and for 32-bit Windows alike (the cross-build has no Google
// Benchmark), so that the i686 kernels under Wine and the x86-64 kernels
// stand side by side in one run:
//   library             EncryptMessage + DecryptMessage of one 1056-byte frame
//                       under a personalising key text, as a transaction calls
//                       them (the kernels chosen for this processor);
//   kernels/NAME        the same cipher work through one kernel set: both key
//                       set-ups, Triple DES over 132 blocks and 3-Way over 88,
//                       each way;
//   .../after_a_pause   the same, each time after a pause of 200 µs and other
//                       work in between, as in a transaction: the till's
//                       program and the system's network path run between the
//                       two cipher calls and take the caches. The stand-in is
//                       a pass over 256 KiB of memory; only the cipher work is
//                       timed.
// Every kernel set is first checked to give the library's bytes. Figures are
// taken in repetitions, each figure in turn, so that a machine whose speed
// drifts moves them alike; printed as JSON in the shape of Google
// Benchmark's aggregates (median, min and max of the repetitions' means, ns).
// Usage: frame_kernels_bench [repetitions, default 5]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "poscomm/cipher/cipher.h"
#include "poscomm/cipher/cipher_kernels.h"
#include "poscomm/cipher/three_way.h"
#include "poscomm/cipher/triple_des.h"

namespace {

using namespace poscomm;
using Clock = std::chrono::steady_clock;

// Throw-away phrases and keys for the run.
constexpr char kPhrase24[] = "BENCH-PHRASE-24-CHARS-OK";
constexpr char kPhrase12[] = "BENCH-PHR-12";
constexpr char kKeyText[] = "192.168.1.10";
constexpr unsigned char kKey24[] = "BENCH-KEY-24-BYTES-OK-XY";
constexpr unsigned char kKey12[] = "BENCH-KEY-12";
constexpr int kFrame = kCipherFrameSize;
constexpr auto kPause = std::chrono::microseconds(200);
constexpr size_t kOtherWorkBytes = 256 * 1024;

void SetPhrases() {
#ifdef _WIN32
    _putenv_s("POSCOMM_CIPHER_PHRASE_24", kPhrase24);
    _putenv_s("POSCOMM_CIPHER_PHRASE_12", kPhrase12);
#else
    setenv("POSCOMM_CIPHER_PHRASE_24", kPhrase24, 1);
    setenv("POSCOMM_CIPHER_PHRASE_12", kPhrase12, 1);
#endif
}

// The pause. A sleep of the thread library rounds a wait below a millisecond
// down to none on Windows; the system's own delay takes 100 ns units.
#ifdef _WIN32
void Pause() {
    using Delay = LONG(WINAPI*)(BOOLEAN, LARGE_INTEGER*);
    static const Delay delay = reinterpret_cast<Delay>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtDelayExecution")));
    LARGE_INTEGER interval;
    interval.QuadPart = -std::chrono::duration_cast<std::chrono::nanoseconds>(kPause).count() / 100;
    if (delay != nullptr)
        delay(FALSE, &interval);
    else
        Sleep(1);
}
#else
void Pause() {
    std::this_thread::sleep_for(kPause);
}
#endif

struct Frame {
    unsigned char bytes[kFrame];
};

void FillFrame(Frame& f) {
    for (int i = 0; i < kFrame; ++i) f.bytes[i] = static_cast<unsigned char>(i * 131 + (i >> 7));
}

// The frame's cipher work through one kernel set, enciphered then deciphered.
void KernelTransform(const CipherKernels& kernels, unsigned char* frame) {
    TripleDesRoundKeyBits keys;
    BuildTripleDesRoundKeyBits(kKey24, CipherDirection::kEncrypt, keys);
    kernels.tripleDes(keys, frame, kFrame / 8);
    ThreeWayRoundKeys threeWay;
    BuildThreeWayRoundKeys(kKey12, CipherDirection::kEncrypt, threeWay);
    kernels.threeWay(threeWay.key, frame, kFrame / 12);
    BuildThreeWayRoundKeys(kKey12, CipherDirection::kDecrypt, threeWay);
    kernels.threeWay(threeWay.key, frame, kFrame / 12);
    BuildTripleDesRoundKeyBits(kKey24, CipherDirection::kDecrypt, keys);
    kernels.tripleDes(keys, frame, kFrame / 8);
}

// False when the library refuses the key (the frame is then left as it was).
bool LibraryTransform(unsigned char* frame) {
    return !EncryptMessage(kKeyText, frame, frame).Failed() &&
           !DecryptMessage(kKeyText, frame, frame).Failed();
}

// The other work of a transaction between two cipher calls: a pass that
// writes every cache line of a buffer larger than the first-level caches.
std::vector<unsigned char> gOtherWork(kOtherWorkBytes);
void OtherWork() {
    for (size_t i = 0; i < gOtherWork.size(); i += 64)
        gOtherWork[i] = static_cast<unsigned char>(i);
}

struct Figure {
    std::string name;
    const CipherKernels* kernels;  // null: through the library's entry points
    bool afterAPause;
    std::vector<double> means;  // ns per transform, one per repetition
};

void Run(const Figure& figure, unsigned char* frame) {
    if (figure.kernels)
        KernelTransform(*figure.kernels, frame);
    else
        LibraryTransform(frame);
}

// One repetition: the mean time of one transform, in ns.
double Measure(const Figure& figure, Frame& f) {
    double timed = 0;
    int count = 0;
    if (figure.afterAPause) {
        for (; count < 150; ++count) {
            Pause();
            OtherWork();
            const auto start = Clock::now();
            Run(figure, f.bytes);
            timed += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        }
    } else {
        for (int i = 0; i < 50; ++i) Run(figure, f.bytes);  // warm
        const auto start = Clock::now();
        const auto end = start + std::chrono::milliseconds(60);
        for (; Clock::now() < end; ++count) Run(figure, f.bytes);
        timed = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    }
    return timed / count;
}

// How long the pause really is on this system (a sleep may last longer).
double PauseMicros() {
    std::vector<double> pauses;
    for (int i = 0; i < 50; ++i) {
        const auto start = Clock::now();
        Pause();
        pauses.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(pauses.begin(), pauses.end());
    return pauses[pauses.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    SetPhrases();
    CipherKernels available[8];
    const int n = AvailableCipherKernels(available, 8);

    // Every kernel set gives the selected kernels' bytes and deciphers what
    // it enciphered.
    Frame plain, f;
    FillFrame(plain);
    Frame reference = plain;
    TransformTripleDesBlocks(kKey24, CipherDirection::kEncrypt, reference.bytes, kFrame / 8);
    TransformThreeWayBlocks(kKey12, CipherDirection::kEncrypt, reference.bytes, kFrame / 12);
    for (int k = 0; k < n; ++k) {
        Frame ours = plain;
        TripleDesRoundKeyBits keys;
        BuildTripleDesRoundKeyBits(kKey24, CipherDirection::kEncrypt, keys);
        available[k].tripleDes(keys, ours.bytes, kFrame / 8);
        ThreeWayRoundKeys threeWay;
        BuildThreeWayRoundKeys(kKey12, CipherDirection::kEncrypt, threeWay);
        available[k].threeWay(threeWay.key, ours.bytes, kFrame / 12);
        Frame back = plain;
        KernelTransform(available[k], back.bytes);
        if (std::memcmp(ours.bytes, reference.bytes, kFrame) != 0 ||
            std::memcmp(back.bytes, plain.bytes, kFrame) != 0) {
            std::fprintf(stderr, "frame kernels: %s differs from the selected kernels\n",
                         available[k].name);
            return 1;
        }
    }
    Frame library = plain;
    if (!LibraryTransform(library.bytes) || std::memcmp(library.bytes, plain.bytes, kFrame) != 0) {
        std::fprintf(stderr, "frame kernels: the library does not decipher its own frame\n");
        return 1;
    }

    std::vector<Figure> figures = {{"library", nullptr, false, {}},
                                   {"library/after_a_pause", nullptr, true, {}}};
    for (int k = 0; k < n; ++k) {
        const std::string name = std::string("kernels/") + available[k].name;
        figures.push_back({name, &available[k], false, {}});
        figures.push_back({name + "/after_a_pause", &available[k], true, {}});
    }
    FillFrame(f);
    for (int r = 0; r < repetitions; ++r)
        for (Figure& figure : figures) figure.means.push_back(Measure(figure, f));

    std::printf("{\n  \"context\": {\"selected\": \"%s\", \"pause_us\": %.1f, \"bits\": %d},\n",
                SelectedCipherKernels().name, PauseMicros(), int(sizeof(void*) * 8));
    std::printf("  \"benchmarks\": [\n");
    for (size_t i = 0; i < figures.size(); ++i) {
        std::vector<double> m = figures[i].means;
        std::sort(m.begin(), m.end());
        const char* aggregates[] = {"median", "min", "max"};
        const double values[] = {m[m.size() / 2], m.front(), m.back()};
        for (int a = 0; a < 3; ++a) {
            std::printf(
                "    {\"run_name\": \"%s\", \"aggregate_name\": \"%s\", \"real_time\": %.1f, "
                "\"cpu_time\": %.1f, \"time_unit\": \"ns\"}%s\n",
                figures[i].name.c_str(), aggregates[a], values[a], values[a],
                i + 1 == figures.size() && a == 2 ? "" : ",");
        }
    }
    std::printf("  ]\n}\n");
    return 0;
}
