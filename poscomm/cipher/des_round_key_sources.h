#ifndef POSCOMM_CIPHER_DES_ROUND_KEY_SOURCES_H
#define POSCOMM_CIPHER_DES_ROUND_KEY_SOURCES_H

#include "poscomm/cipher/des_tables.h"

// Where each bit of each DES round key comes from in the 8-byte key, worked
// out once from the key schedule's tables, so that building a schedule is a
// walk over a table of bit positions.

namespace poscomm {

namespace des_detail {

using des_tables::kKeyShifts;
using des_tables::kPermutedChoice1;
using des_tables::kPermutedChoice2;

struct RoundKeySources {
    unsigned char of[16][48];
};

// For every round of encryption and every bit of its 48-bit key (in the order
// of the expansion), the key bit (from 0 at the top of byte 0) it is:
// permuted choice 1 splits the key into C and D, both rotate left by the
// round's cumulative shift, permuted choice 2 picks 48 of the 56 bits.
constexpr RoundKeySources MakeRoundKeySources() {
    RoundKeySources sources{};
    int shift = 0;
    for (int round = 0; round < 16; ++round) {
        shift += kKeyShifts[round];
        for (int i = 0; i < 48; ++i) {
            const int cd = kPermutedChoice2[i] - 1;  // 0-27 in C, 28-55 in D
            const int rotated = cd < 28 ? (cd + shift) % 28 : 28 + (cd - 28 + shift) % 28;
            sources.of[round][i] = static_cast<unsigned char>(kPermutedChoice1[rotated] - 1);
        }
    }
    return sources;
}

}  // namespace des_detail

inline constexpr des_detail::RoundKeySources kDesRoundKeySources =
    des_detail::MakeRoundKeySources();

}  // namespace poscomm

#endif
