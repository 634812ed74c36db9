// The AVX2 kernels: Triple DES 256 blocks at a time, so one batch covers a
// whole frame, and 3-Way 8 blocks at a time, in 256-bit vectors. This file
// alone is built for AVX2, and it runs only where the processor reports AVX2
// (cipher_kernels_selection.cpp). Every header with functions of outside
// linkage comes in before the switch, so that none of them is compiled here
// for AVX2 and then used elsewhere.
#include "poscomm/cipher/cipher_kernels.h"

#if defined(POSCOMM_CIPHER_X86_64_KERNELS)

#include <cstdint>
#include <cstring>

#include "poscomm/util/util.h"

#pragma GCC push_options
#pragma GCC target("avx2")

#include "poscomm/cipher/bitsliced_triple_des.h"
#include "poscomm/cipher/three_way_rounds.h"

namespace poscomm {

namespace {
typedef uint64_t Lane256 __attribute__((vector_size(32)));
typedef uint32_t Words256 __attribute__((vector_size(32)));
}  // namespace

void RunTripleDesBlocksAvx2(const TripleDesRoundKeyBits& keys, unsigned char* blocks, int count) {
    bitsliced_des::RunTripleDes<Lane256>(keys, blocks, count);
}

void RunThreeWayBlocksAvx2(const ThreeWayBlockKey& key, unsigned char* blocks, int count) {
    three_way_rounds::RunBlocks<Words256>(key, blocks, count);
}

}  // namespace poscomm

#pragma GCC pop_options

#endif
