// The SSE2 kernels: Triple DES 128 blocks at a time, 3-Way 4 blocks at a time,
// in 128-bit vectors. Every x86-64 processor has SSE2; a 32-bit build assumes
// no more than the 80386, so this file alone is built for SSE2 and runs only
// where the processor reports it (cipher_kernels_selection.cpp). Every header
// with functions of outside linkage comes in before the switch, so that none
// of them is compiled here for SSE2 and then used elsewhere.
#include "poscomm/cipher/cipher_kernels.h"

#if defined(POSCOMM_CIPHER_X86_KERNELS)

#include <cstdint>
#include <cstring>

#include "poscomm/util/util.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("sse2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("sse2")
#endif

#include "poscomm/cipher/bitsliced_triple_des.h"
#include "poscomm/cipher/three_way_rounds.h"

namespace poscomm {

namespace {
typedef uint64_t Lane128 __attribute__((vector_size(16)));
typedef uint32_t Words128 __attribute__((vector_size(16)));
}  // namespace

POSCOMM_KERNEL_ENTRY void RunTripleDesBlocksSse2(const TripleDesRoundKeyBits& keys,
                                                 unsigned char* blocks, int count) {
    bitsliced_des::RunTripleDes<Lane128>(keys, blocks, count);
}

POSCOMM_KERNEL_ENTRY void RunThreeWayBlocksSse2(const ThreeWayBlockKey& key, unsigned char* blocks,
                                                int count) {
    three_way_rounds::RunBlocks<Words128>(key, blocks, count);
}

}  // namespace poscomm

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
