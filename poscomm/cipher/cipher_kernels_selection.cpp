// The one place where the cipher kernels are chosen for this processor.
#include <cstring>

#include "poscomm/cipher/cipher_kernels.h"

#if defined(POSCOMM_CIPHER_X86_KERNELS)
#include <cpuid.h>
#endif

namespace poscomm {

namespace {

constexpr CipherKernels kPortable = {"portable", RunTripleDesBlocksPortable,
                                     RunThreeWayBlocksPortable};
#if defined(POSCOMM_CIPHER_X86_KERNELS)
constexpr CipherKernels kSse2 = {"sse2", RunTripleDesBlocksSse2, RunThreeWayBlocksSse2};
constexpr CipherKernels kAvx2 = {"avx2", RunTripleDesBlocksAvx2, RunThreeWayBlocksAvx2};
constexpr CipherKernels kAvx512 = {"avx512", RunTripleDesBlocksAvx512, RunThreeWayBlocksAvx512};

// The processor's feature bits. The AVX2 bit counts only where the system
// also saves the wide registers, which the check includes.
bool HasSse2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2");
}

bool HasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

// AVX-512F and VL, where the system saves the whole vector state on a
// switch: XCR0 (readable where the system has set OSXSAVE) must have the
// SSE, AVX, opmask and both upper ZMM bits.
bool HasAvx512() {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE)) return false;
    unsigned xcr0Low, xcr0High;
    __asm__("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
    constexpr unsigned kSavedState = 0x02 | 0x04 | 0x20 | 0x40 | 0x80;
    if ((xcr0Low & kSavedState) != kSavedState) return false;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    return (b & bit_AVX512F) && (b & bit_AVX512VL);
}
#endif

}  // namespace

CipherKernels ChooseCipherKernels(const char* name) {
    CipherKernels kernels[kMaxCipherKernels];
    const int count = AvailableCipherKernels(kernels, kMaxCipherKernels);
    for (int i = 0; i < count; ++i)
        if (std::strcmp(kernels[i].name, name) == 0) return kernels[i];
    return kernels[count - 1];  // the widest, the last
}

const CipherKernels& SelectedCipherKernels() {
    // Chosen on first use and only read afterwards.
    static const CipherKernels selected = ChooseCipherKernels(ConfiguredCipherKernelName());
    return selected;
}

int AvailableCipherKernels(CipherKernels* kernels, int max) {
    int n = 0;
    auto add = [&](const CipherKernels& kernel) {
        if (n < max) kernels[n++] = kernel;
    };
    add(kPortable);
#if defined(POSCOMM_CIPHER_X86_KERNELS)
    if (HasSse2()) add(kSse2);
    if (HasAvx2()) add(kAvx2);
    if (HasAvx512()) add(kAvx512);
#endif
    return n;
}

}  // namespace poscomm
