// The portable kernels: Triple DES 64 blocks at a time in 64-bit words, 3-Way
// one block at a time. Every build has them, and every other kernel must give
// their bytes.
#include "poscomm/cipher/bitsliced_triple_des.h"
#include "poscomm/cipher/cipher_kernels.h"
#include "poscomm/cipher/three_way_rounds.h"

namespace poscomm {

void RunTripleDesBlocksPortable(const TripleDesRoundKeyBits& keys, unsigned char* blocks,
                                int count) {
    bitsliced_des::RunTripleDes<uint64_t>(keys, blocks, count);
}

void RunThreeWayBlocksPortable(const ThreeWayBlockKey& key, unsigned char* blocks, int count) {
    three_way_rounds::RunBlocks<uint32_t>(key, blocks, count);
}

}  // namespace poscomm
