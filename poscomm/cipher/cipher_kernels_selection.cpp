// The one place where the cipher kernels are chosen for this processor.
#include "poscomm/cipher/cipher_kernels.h"

namespace poscomm {

namespace {

constexpr CipherKernels kPortable = {"portable", RunTripleDesBlocksPortable,
                                     RunThreeWayBlocksPortable};
#if defined(POSCOMM_CIPHER_X86_KERNELS)
constexpr CipherKernels kSse2 = {"sse2", RunTripleDesBlocksSse2, RunThreeWayBlocksSse2};
constexpr CipherKernels kAvx2 = {"avx2", RunTripleDesBlocksAvx2, RunThreeWayBlocksAvx2};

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
#endif

CipherKernels Choose() {
#if defined(POSCOMM_CIPHER_X86_KERNELS)
    if (HasAvx2()) return kAvx2;
    if (HasSse2()) return kSse2;
#endif
    return kPortable;
}

}  // namespace

const CipherKernels& SelectedCipherKernels() {
    // Chosen on first use and only read afterwards.
    static const CipherKernels selected = Choose();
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
#endif
    return n;
}

}  // namespace poscomm
