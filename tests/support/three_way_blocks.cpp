/*
 * Transforms single 12-byte blocks by running the scalar rounds over three big-endian words. The
 * constructor builds the round keys for one direction, each block call only reads them, and the
 * destructor wipes them.
 */
#include "support/three_way_blocks.h"

#include "poscomm/cipher/three_way_rounds.h"
#include "poscomm/util/util.h"

namespace poscomm {
namespace test {

CThreeWayBlocks::CThreeWayBlocks(const unsigned char* key, CipherDirection direction) {
    BuildThreeWayRoundKeys(key, direction, keys);
}

CThreeWayBlocks::~CThreeWayBlocks() {
    SecureWipe(&keys, sizeof keys);
}

void CThreeWayBlocks::TransformBlock(const unsigned char* input, unsigned char* output) const {
    uint32_t a0 = three_way_rounds::LoadBigEndian32(input);
    uint32_t a1 = three_way_rounds::LoadBigEndian32(input + 4);
    uint32_t a2 = three_way_rounds::LoadBigEndian32(input + 8);
    three_way_rounds::Run(keys.key, a0, a1, a2);
    three_way_rounds::StoreBigEndian32(a0, output);
    three_way_rounds::StoreBigEndian32(a1, output + 4);
    three_way_rounds::StoreBigEndian32(a2, output + 8);
}

// Input and output may be the same block because TransformBlock loads all three words before it
// stores the first.
void CThreeWayBlocks::TransformBlockInPlace(unsigned char* block) const {
    TransformBlock(block, block);
}

}  // namespace test
}  // namespace poscomm
