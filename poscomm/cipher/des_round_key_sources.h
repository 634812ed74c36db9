#ifndef POSCOMM_CIPHER_DES_ROUND_KEY_SOURCES_H
#define POSCOMM_CIPHER_DES_ROUND_KEY_SOURCES_H

// Where each bit of each DES round key comes from in the 8-byte key, worked
// out once from the key schedule's tables, so that building a schedule is a
// walk over a table of bit positions.

namespace poscomm {

namespace des_detail {

// The tables as the DES standard prints them: bit numbers count from 1 at
// the most significant bit.
constexpr unsigned char kPermutedChoice1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,  //
    10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,  //
    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,  //
    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

constexpr unsigned char kPermutedChoice2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,  //
                                                23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,   //
                                                41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,  //
                                                44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

constexpr unsigned char kKeyShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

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
