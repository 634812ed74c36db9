#ifndef POSCOMM_TESTS_SUPPORT_THREE_WAY_BLOCKS_H
#define POSCOMM_TESTS_SUPPORT_THREE_WAY_BLOCKS_H

// 3-Way one block at a time through the scalar rounds, the form that the
// published values and the many-block kernels are checked against. The
// round keys are the library's own (BuildThreeWayRoundKeys).

#include "poscomm/cipher/three_way.h"
#include "support/block_cipher.h"

namespace poscomm {
namespace test {

class CThreeWayBlocks final : public CBlockCipher {
  public:
    // key: 12 bytes, the encryption key for both directions.
    CThreeWayBlocks(const unsigned char* key, CipherDirection direction);
    ~CThreeWayBlocks() override;

    void TransformBlock(const unsigned char* input, unsigned char* output) const override;
    void TransformBlockInPlace(unsigned char* block) const override;
    int BlockSize() const override { return kThreeWayBlockSize; }

    // The key as the kernels take it; it points into this object.
    const ThreeWayBlockKey& BlockKey() const { return keys.key; }

  private:
    ThreeWayRoundKeys keys;
};

}  // namespace test
}  // namespace poscomm

#endif
