// The SSE2 kernels: Triple DES 128 blocks at a time, 3-Way 4 blocks at a time,
// in 128-bit vectors. SSE2 is part of every x86-64 processor, so this file
// needs no instruction-set switch.
#include "poscomm/cipher/cipher_kernels.h"

#if defined(POSCOMM_CIPHER_X86_64_KERNELS)

#include "poscomm/cipher/bitsliced_triple_des.h"
#include "poscomm/cipher/three_way_rounds.h"

namespace poscomm {

namespace {
typedef uint64_t Lane128 __attribute__((vector_size(16)));
typedef uint32_t Words128 __attribute__((vector_size(16)));
}  // namespace

void RunTripleDesBlocksSse2(const TripleDesRoundKeyBits& keys, unsigned char* blocks, int count) {
    bitsliced_des::RunTripleDes<Lane128>(keys, blocks, count);
}

void RunThreeWayBlocksSse2(const ThreeWayBlockKey& key, unsigned char* blocks, int count) {
    three_way_rounds::RunBlocks<Words128>(key, blocks, count);
}

}  // namespace poscomm

#endif
