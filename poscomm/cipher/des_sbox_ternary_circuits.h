#ifndef POSCOMM_CIPHER_DES_SBOX_TERNARY_CIRCUITS_H
#define POSCOMM_CIPHER_DES_SBOX_TERNARY_CIRCUITS_H

// The eight DES S-boxes with the XORs around them in a round, as circuits of
// two- and three-input gates, for processors that compute any function of
// three inputs in one instruction: a gate that AND, OR, XOR or AND-NOT gives
// is written as one, since those issue faster there. Generated from
// des_sbox_circuits.h by scripts/generate-des-sbox-ternary-circuits.py, which
// checks each against the two-input circuit over all its inputs; do not edit
// by hand.
// x[0..5] are the six right-half planes that the expansion takes into one
// S-box, k[0..5] the round-key lanes for them (complemented where
// kDesSBoxInputComplements says), and y[0..3] the left-half planes that its
// four outputs (y[0] the highest) are XORed into. Logic::Ternary<T>(a, b, c)
// is bit 4a + 2b + c of the truth table T. 307 gates in all, 38.4 per S-box,
// round-key and output XORs included, 183 of them three-input.

#include "poscomm/cipher/des_sbox_circuits.h"

namespace poscomm {
namespace {

// S-box 1: 42 gates.
template <typename Logic, typename Lane>
POSCOMM_SBOX_INLINE void DesTernarySBox1(const Lane* x, const Lane* k, Lane* y) {
    const Lane t0 = x[0] ^ k[0];
    const Lane t1 = x[1] ^ k[1];
    const Lane t2 = x[2] ^ k[2];
    const Lane t3 = x[3] ^ k[3];
    const Lane t4 = x[4] ^ k[4];
    const Lane t5 = x[5] ^ k[5];
    const Lane t6 = t0 ^ t3;
    const Lane t7 = t0 | t3;
    const Lane t8 = Logic::template Ternary<0xa8>(t7, t5, t2);
    const Lane t9 = t6 ^ t8;
    const Lane t10 = t0 & ~t9;
    const Lane t11 = Logic::template Ternary<0x96>(t4, t3, t0);
    const Lane t12 = t11 & ~t10;
    const Lane t13 = Logic::template Ternary<0x96>(t12, t4, t2);
    const Lane t14 = t7 & t12;
    const Lane t15 = Logic::template Ternary<0x1e>(t14, t13, t5);
    const Lane t16 = t5 & ~t10;
    const Lane t17 = t8 ^ t16;
    const Lane t18 = Logic::template Ternary<0xd2>(t9, t17, t4);
    const Lane t19 = Logic::template Ternary<0xb4>(t18, t15, t1);
    const Lane t20 = Logic::template Ternary<0x82>(t10, t5, t13);
    const Lane t21 = Logic::template Ternary<0x04>(t20, t19, t3);
    const Lane t22 = Logic::template Ternary<0xc2>(t21, t19, t15);
    const Lane t23 = Logic::template Ternary<0x8a>(t22, t11, t0);
    const Lane t24 = Logic::template Ternary<0xea>(t12, t7, t17);
    const Lane t25 = Logic::template Ternary<0x96>(t24, t20, t4);
    const Lane t26 = Logic::template Ternary<0x04>(t0, t13, t3);
    const Lane t27 = Logic::template Ternary<0xc6>(t26, t25, t1);
    const Lane t28 = t21 ^ t24;
    const Lane t29 = t8 | t28;
    const Lane t30 = t13 ^ t17;
    const Lane t31 = Logic::template Ternary<0x4c>(t24, t2, t30);
    const Lane t32 = Logic::template Ternary<0x0e>(t31, t29, t27);
    const Lane t33 = Logic::template Ternary<0xba>(t32, t14, t1);
    const Lane t34 = Logic::template Ternary<0x96>(t31, t30, t15);
    const Lane t35 = t20 ^ t29;
    const Lane t36 = Logic::template Ternary<0x12>(t16, t4, t3);
    const Lane t37 = Logic::template Ternary<0x28>(t36, t35, t1);
    const Lane t38 = Logic::template Ternary<0x96>(t27, t23, y[0]);
    const Lane t39 = y[1] ^ t19;
    const Lane t40 = Logic::template Ternary<0x96>(t34, t33, y[2]);
    const Lane t41 = Logic::template Ternary<0x96>(t37, t28, y[3]);
    y[0] = t38;
    y[1] = t39;
    y[2] = t40;
    y[3] = t41;
}

// S-box 2: 39 gates.
template <typename Logic, typename Lane>
POSCOMM_SBOX_INLINE void DesTernarySBox2(const Lane* x, const Lane* k, Lane* y) {
    const Lane t0 = x[0] ^ k[0];
    const Lane t1 = x[1] ^ k[1];
    const Lane t2 = x[2] ^ k[2];
    const Lane t3 = x[3] ^ k[3];
    const Lane t4 = x[4] ^ k[4];
    const Lane t5 = x[5] ^ k[5];
    const Lane t6 = t5 & ~t2;
    const Lane t7 = Logic::template Ternary<0x96>(t6, t4, t0);
    const Lane t8 = t7 & ~t5;
    const Lane t9 = Logic::template Ternary<0x20>(t7, t5, t4);
    const Lane t10 = t2 & ~t9;
    const Lane t11 = Logic::template Ternary<0xd2>(t7, t10, t1);
    const Lane t12 = Logic::template Ternary<0x4c>(t11, t1, t0);
    const Lane t13 = t5 ^ t10;
    const Lane t14 = Logic::template Ternary<0x12>(t4, t2, t0);
    const Lane t15 = t0 | t14;
    const Lane t16 = Logic::template Ternary<0x96>(t15, t13, t12);
    const Lane t17 = Logic::template Ternary<0x8e>(t9, t4, t1);
    const Lane t18 = Logic::template Ternary<0x9c>(t17, t16, t3);
    const Lane t19 = t4 & t6;
    const Lane t20 = Logic::template Ternary<0xc2>(t19, t5, t1);
    const Lane t21 = Logic::template Ternary<0x8a>(t20, t9, t3);
    const Lane t22 = Logic::template Ternary<0x12>(t4, t3, t0);
    const Lane t23 = Logic::template Ternary<0x1e>(t22, t18, t5);
    const Lane t24 = t23 & ~t1;
    const Lane t25 = Logic::template Ternary<0x08>(t6, t0, t21);
    const Lane t26 = Logic::template Ternary<0x96>(t25, t24, t11);
    const Lane t27 = Logic::template Ternary<0x02>(t12, t9, t2);
    const Lane t28 = Logic::template Ternary<0x14>(t5, t27, t4);
    const Lane t29 = Logic::template Ternary<0x34>(t28, t16, t15);
    const Lane t30 = Logic::template Ternary<0xf6>(t29, x[3], k[3]);
    const Lane t31 = Logic::template Ternary<0xba>(t17, t8, t3);
    const Lane t32 = Logic::template Ternary<0x96>(t31, t27, t23);
    const Lane t33 = t4 | t32;
    const Lane t34 = Logic::template Ternary<0x1e>(t24, t14, t13);
    const Lane t35 = y[0] ^ t18;
    const Lane t36 = Logic::template Ternary<0x96>(t21, t11, y[1]);
    const Lane t37 = Logic::template Ternary<0x96>(t30, t26, y[2]);
    const Lane t38 = Logic::template Ternary<0x96>(t34, t33, y[3]);
    y[0] = t35;
    y[1] = t36;
    y[2] = t37;
    y[3] = t38;
}

// S-box 3: 39 gates.
template <typename Logic, typename Lane>
POSCOMM_SBOX_INLINE void DesTernarySBox3(const Lane* x, const Lane* k, Lane* y) {
    const Lane t0 = x[0] ^ k[0];
    const Lane t1 = x[1] ^ k[1];
    const Lane t2 = x[2] ^ k[2];
    const Lane t3 = x[3] ^ k[3];
    const Lane t4 = x[4] ^ k[4];
    const Lane t5 = x[5] ^ k[5];
    const Lane t6 = t1 ^ t5;
    const Lane t7 = Logic::template Ternary<0x28>(t6, t2, t1);
    const Lane t8 = Logic::template Ternary<0x12>(t7, t5, t3);
    const Lane t9 = Logic::template Ternary<0x48>(t8, t4, t2);
    const Lane t10 = Logic::template Ternary<0x96>(t6, t4, t2);
    const Lane t11 = Logic::template Ternary<0x6c>(t10, t9, t3);
    const Lane t12 = Logic::template Ternary<0x8a>(t11, t2, t0);
    const Lane t13 = Logic::template Ternary<0xc6>(t7, t6, t3);
    const Lane t14 = Logic::template Ternary<0x96>(t9, t13, t12);
    const Lane t15 = Logic::template Ternary<0xae>(t7, t5, t3);
    const Lane t16 = t0 & t15;
    const Lane t17 = Logic::template Ternary<0x6c>(t16, t14, t4);
    const Lane t18 = Logic::template Ternary<0x96>(t7, t3, t2);
    const Lane t19 = Logic::template Ternary<0x36>(t18, t7, t0);
    const Lane t20 = t19 & ~t17;
    const Lane t21 = t10 ^ t16;
    const Lane t22 = Logic::template Ternary<0xb4>(t21, t20, t1);
    const Lane t23 = Logic::template Ternary<0xd2>(t21, t19, t4);
    const Lane t24 = Logic::template Ternary<0x14>(t6, t2, t23);
    const Lane t25 = Logic::template Ternary<0x84>(t24, t5, t19);
    const Lane t26 = t0 & t13;
    const Lane t27 = Logic::template Ternary<0x3e>(t26, t25, t3);
    const Lane t28 = t22 ^ t27;
    const Lane t29 = Logic::template Ternary<0xf6>(t25, t12, t28);
    const Lane t30 = t17 & ~t26;
    const Lane t31 = Logic::template Ternary<0xb4>(t30, t29, t3);
    const Lane t32 = t1 | t31;
    const Lane t33 = Logic::template Ternary<0x56>(t27, t22, t19);
    const Lane t34 = Logic::template Ternary<0xd2>(t33, t20, t4);
    const Lane t35 = y[0] ^ t28;
    const Lane t36 = y[1] ^ t14;
    const Lane t37 = Logic::template Ternary<0x96>(t34, t32, y[2]);
    const Lane t38 = y[3] ^ t23;
    y[0] = t35;
    y[1] = t36;
    y[2] = t37;
    y[3] = t38;
}

// S-box 4: 32 gates.
template <typename Logic, typename Lane>
POSCOMM_SBOX_INLINE void DesTernarySBox4(const Lane* x, const Lane* k, Lane* y) {
    const Lane t0 = x[0] ^ k[0];
    const Lane t1 = x[1] ^ k[1];
    const Lane t2 = x[2] ^ k[2];
    const Lane t3 = x[4] ^ k[4];
    const Lane t4 = x[5] ^ k[5];
    const Lane t5 = Logic::template Ternary<0x96>(t3, x[3], k[3]);
    const Lane t6 = Logic::template Ternary<0x9a>(t5, t3, t2);
    const Lane t7 = t6 & ~t1;
    const Lane t8 = t1 ^ t7;
    const Lane t9 = Logic::template Ternary<0x48>(k[3], t8, x[3]);
    const Lane t10 = t5 & t6;
    const Lane t11 = Logic::template Ternary<0xbe>(t10, t9, t0);
    const Lane t12 = Logic::template Ternary<0x96>(t7, t11, t5);
    const Lane t13 = t6 ^ t12;
    const Lane t14 = Logic::template Ternary<0x2a>(t13, t2, t0);
    const Lane t15 = Logic::template Ternary<0x06>(t14, t12, t3);
    const Lane t16 = t1 | t15;
    const Lane t17 = Logic::template Ternary<0x96>(t14, t16, t13);
    const Lane t18 = Logic::template Ternary<0xb4>(t12, t17, t4);
    const Lane t19 = t4 ^ t17;
    const Lane t20 = Logic::template Ternary<0xdc>(t16, t3, t11);
    const Lane t21 = Logic::template Ternary<0x96>(t11, t13, t8);
    const Lane t22 = t5 & t13;
    const Lane t23 = Logic::template Ternary<0x96>(t22, t20, t21);
    const Lane t24 = Logic::template Ternary<0x58>(t15, t8, t0);
    const Lane t25 = Logic::template Ternary<0xb4>(t24, t21, t2);
    const Lane t26 = Logic::template Ternary<0xd2>(t25, t23, t4);
    const Lane t27 = Logic::template Ternary<0xb4>(t25, t23, t4);
    const Lane t28 = y[0] ^ t18;
    const Lane t29 = Logic::template Ternary<0x96>(t19, t18, y[1]);
    const Lane t30 = y[2] ^ t26;
    const Lane t31 = y[3] ^ t27;
    y[0] = t28;
    y[1] = t29;
    y[2] = t30;
    y[3] = t31;
}

// S-box 5: 40 gates.
template <typename Logic, typename Lane>
POSCOMM_SBOX_INLINE void DesTernarySBox5(const Lane* x, const Lane* k, Lane* y) {
    const Lane t0 = x[0] ^ k[0];
    const Lane t1 = x[1] ^ k[1];
    const Lane t2 = x[2] ^ k[2];
    const Lane t3 = x[3] ^ k[3];
    const Lane t4 = x[4] ^ k[4];
    const Lane t5 = t2 ^ t3;
    const Lane t6 = Logic::template Ternary<0x96>(k[5], t5, x[5]);
    const Lane t7 = Logic::template Ternary<0x9a>(t6, t3, t2);
    const Lane t8 = Logic::template Ternary<0xc6>(t7, t6, t0);
    const Lane t9 = t0 ^ t2;
    const Lane t10 = t7 & ~t9;
    const Lane t11 = Logic::template Ternary<0xc6>(t10, t8, t4);
    const Lane t12 = Logic::template Ternary<0x04>(t10, t9, t4);
    const Lane t13 = Logic::template Ternary<0xae>(t12, t11, t0);
    const Lane t14 = Logic::template Ternary<0x20>(t9, t7, t0);
    const Lane t15 = Logic::template Ternary<0x0e>(t14, t6, t3);
    const Lane t16 = Logic::template Ternary<0x94>(t15, t13, t4);
    const Lane t17 = Logic::template Ternary<0x2a>(t16, t7, t3);
    const Lane t18 = Logic::template Ternary<0x48>(t17, t4, t0);
    const Lane t19 = Logic::template Ternary<0x92>(t7, t2, t0);
    const Lane t20 = Logic::template Ternary<0x54>(t19, t3, t1);
    const Lane t21 = Logic::template Ternary<0xd2>(t18, t20, t16);
    const Lane t22 = Logic::template Ternary<0x36>(t21, t16, t1);
    const Lane t23 = Logic::template Ternary<0xa2>(t5, t22, t1);
    const Lane t24 = t11 ^ t20;
    const Lane t25 = Logic::template Ternary<0x78>(t13, t24, t12);
    const Lane t26 = Logic::template Ternary<0xd2>(t17, t12, t11);
    const Lane t27 = Logic::template Ternary<0x40>(t8, t2, t1);
    const Lane t28 = Logic::template Ternary<0x82>(t27, t26, t4);
    const Lane t29 = Logic::template Ternary<0x96>(t25, t23, t28);
    const Lane t30 = t7 | t28;
    const Lane t31 = Logic::template Ternary<0x4a>(t30, t29, t0);
    const Lane t32 = t1 & t29;
    const Lane t33 = Logic::template Ternary<0x04>(t31, t4, t32);
    const Lane t34 = Logic::template Ternary<0x96>(t32, t24, t22);
    const Lane t35 = Logic::template Ternary<0x1e>(t34, t0, t29);
    const Lane t36 = Logic::template Ternary<0x96>(t35, t33, y[0]);
    const Lane t37 = y[1] ^ t24;
    const Lane t38 = y[2] ^ t22;
    const Lane t39 = y[3] ^ t29;
    y[0] = t36;
    y[1] = t37;
    y[2] = t38;
    y[3] = t39;
}

// S-box 6: 38 gates.
template <typename Logic, typename Lane>
POSCOMM_SBOX_INLINE void DesTernarySBox6(const Lane* x, const Lane* k, Lane* y) {
    const Lane t0 = x[0] ^ k[0];
    const Lane t1 = x[2] ^ k[2];
    const Lane t2 = x[3] ^ k[3];
    const Lane t3 = x[4] ^ k[4];
    const Lane t4 = x[5] ^ k[5];
    const Lane t5 = t0 | t3;
    const Lane t6 = Logic::template Ternary<0x96>(t5, x[1], k[1]);
    const Lane t7 = t0 ^ t3;
    const Lane t8 = Logic::template Ternary<0x78>(t6, t7, t1);
    const Lane t9 = Logic::template Ternary<0xb4>(t7, t8, t1);
    const Lane t10 = Logic::template Ternary<0x32>(t3, t2, t1);
    const Lane t11 = Logic::template Ternary<0x08>(t10, t9, t2);
    const Lane t12 = Logic::template Ternary<0xce>(t11, t8, t3);
    const Lane t13 = Logic::template Ternary<0x36>(t9, t8, t2);
    const Lane t14 = t3 | t13;
    const Lane t15 = t12 & t14;
    const Lane t16 = t1 & ~t15;
    const Lane t17 = t11 | t14;
    const Lane t18 = Logic::template Ternary<0x28>(t17, t16, t4);
    const Lane t19 = Logic::template Ternary<0x96>(t18, t10, t9);
    const Lane t20 = Logic::template Ternary<0x8a>(t8, t1, t0);
    const Lane t21 = Logic::template Ternary<0xda>(t14, t20, t9);
    const Lane t22 = Logic::template Ternary<0xc2>(t21, t20, t2);
    const Lane t23 = Logic::template Ternary<0x60>(t22, x[5], k[5]);
    const Lane t24 = Logic::template Ternary<0xa2>(t16, t23, t4);
    const Lane t25 = Logic::template Ternary<0x56>(t9, t2, t1);
    const Lane t26 = Logic::template Ternary<0x96>(t24, t11, t25);
    const Lane t27 = Logic::template Ternary<0x14>(t21, t15, t0);
    const Lane t28 = Logic::template Ternary<0x96>(t27, t8, t26);
    const Lane t29 = t10 ^ t20;
    const Lane t30 = Logic::template Ternary<0x94>(t29, t17, t3);
    const Lane t31 = Logic::template Ternary<0x04>(t30, t5, t4);
    const Lane t32 = Logic::template Ternary<0xc4>(t25, t12, t19);
    const Lane t33 = Logic::template Ternary<0xf6>(t32, x[1], k[1]);
    const Lane t34 = y[0] ^ t19;
    const Lane t35 = Logic::template Ternary<0x96>(t31, t28, y[1]);
    const Lane t36 = Logic::template Ternary<0x96>(t33, t26, y[2]);
    const Lane t37 = Logic::template Ternary<0x96>(t23, t13, y[3]);
    y[0] = t34;
    y[1] = t35;
    y[2] = t36;
    y[3] = t37;
}

// S-box 7: 40 gates.
template <typename Logic, typename Lane>
POSCOMM_SBOX_INLINE void DesTernarySBox7(const Lane* x, const Lane* k, Lane* y) {
    const Lane t0 = x[0] ^ k[0];
    const Lane t1 = x[1] ^ k[1];
    const Lane t2 = x[2] ^ k[2];
    const Lane t3 = x[3] ^ k[3];
    const Lane t4 = x[4] ^ k[4];
    const Lane t5 = x[5] ^ k[5];
    const Lane t6 = Logic::template Ternary<0x1e>(t5, t4, t1);
    const Lane t7 = t6 & ~t2;
    const Lane t8 = t1 & t4;
    const Lane t9 = Logic::template Ternary<0xba>(t6, t4, t3);
    const Lane t10 = Logic::template Ternary<0x96>(t8, t9, t7);
    const Lane t11 = Logic::template Ternary<0xb4>(t10, t6, t4);
    const Lane t12 = Logic::template Ternary<0x36>(t11, t2, t1);
    const Lane t13 = Logic::template Ternary<0xdc>(t6, t12, t4);
    const Lane t14 = Logic::template Ternary<0x6c>(t13, t4, t3);
    const Lane t15 = t14 & ~t5;
    const Lane t16 = t12 ^ t15;
    const Lane t17 = Logic::template Ternary<0x9c>(t16, t10, t0);
    const Lane t18 = t14 & ~t17;
    const Lane t19 = Logic::template Ternary<0xce>(t2, t18, t5);
    const Lane t20 = t19 & ~t4;
    const Lane t21 = Logic::template Ternary<0xbe>(t20, t18, t0);
    const Lane t22 = Logic::template Ternary<0x06>(t7, x[5], k[5]);
    const Lane t23 = t12 ^ t22;
    const Lane t24 = Logic::template Ternary<0xa6>(t4, t3, t23);
    const Lane t25 = Logic::template Ternary<0x48>(t24, t22, t21);
    const Lane t26 = t5 & ~t18;
    const Lane t27 = Logic::template Ternary<0x34>(t16, t26, t25);
    const Lane t28 = t26 & ~t1;
    const Lane t29 = Logic::template Ternary<0x96>(t28, t10, t21);
    const Lane t30 = Logic::template Ternary<0xd2>(t29, t27, t0);
    const Lane t31 = t14 ^ t25;
    const Lane t32 = Logic::template Ternary<0xde>(t23, t19, t15);
    const Lane t33 = Logic::template Ternary<0x94>(t32, t31, t1);
    const Lane t34 = Logic::template Ternary<0xd2>(t25, t9, t33);
    const Lane t35 = Logic::template Ternary<0x2a>(t34, t22, t0);
    const Lane t36 = y[0] ^ t17;
    const Lane t37 = y[1] ^ t30;
    const Lane t38 = Logic::template Ternary<0x96>(t24, t21, y[2]);
    const Lane t39 = Logic::template Ternary<0x96>(t35, t33, y[3]);
    y[0] = t36;
    y[1] = t37;
    y[2] = t38;
    y[3] = t39;
}

// S-box 8: 37 gates.
template <typename Logic, typename Lane>
POSCOMM_SBOX_INLINE void DesTernarySBox8(const Lane* x, const Lane* k, Lane* y) {
    const Lane t0 = x[0] ^ k[0];
    const Lane t1 = x[1] ^ k[1];
    const Lane t2 = x[2] ^ k[2];
    const Lane t3 = x[3] ^ k[3];
    const Lane t4 = x[4] ^ k[4];
    const Lane t5 = x[5] ^ k[5];
    const Lane t6 = Logic::template Ternary<0xc4>(t2, t1, t0);
    const Lane t7 = t3 ^ t6;
    const Lane t8 = t1 | t7;
    const Lane t9 = t0 & t8;
    const Lane t10 = t2 ^ t9;
    const Lane t11 = Logic::template Ternary<0x9c>(t10, t7, t4);
    const Lane t12 = Logic::template Ternary<0x1e>(t11, t7, t1);
    const Lane t13 = Logic::template Ternary<0x96>(k[3], t4, x[3]);
    const Lane t14 = Logic::template Ternary<0xd2>(t13, t12, t2);
    const Lane t15 = Logic::template Ternary<0x1e>(t7, t14, t2);
    const Lane t16 = t3 & ~t15;
    const Lane t17 = t0 ^ t11;
    const Lane t18 = Logic::template Ternary<0x1e>(t17, t2, t1);
    const Lane t19 = Logic::template Ternary<0x14>(t8, t18, t14);
    const Lane t20 = Logic::template Ternary<0x3e>(t19, t16, t5);
    const Lane t21 = Logic::template Ternary<0xd2>(t12, t2, t1);
    const Lane t22 = Logic::template Ternary<0x78>(t21, t18, t4);
    const Lane t23 = Logic::template Ternary<0xdc>(t14, t5, t0);
    const Lane t24 = Logic::template Ternary<0x0e>(t16, t18, t13);
    const Lane t25 = Logic::template Ternary<0x78>(t2, t18, t4);
    const Lane t26 = Logic::template Ternary<0x1e>(t1, t0, t13);
    const Lane t27 = Logic::template Ternary<0x36>(t26, t25, t4);
    const Lane t28 = Logic::template Ternary<0x28>(t24, t27, t22);
    const Lane t29 = Logic::template Ternary<0x02>(t28, t9, t5);
    const Lane t30 = Logic::template Ternary<0x56>(t18, t13, t12);
    const Lane t31 = Logic::template Ternary<0xd2>(t30, t10, t3);
    const Lane t32 = Logic::template Ternary<0xa6>(t31, t5, t22);
    const Lane t33 = Logic::template Ternary<0x96>(t22, t20, y[0]);
    const Lane t34 = Logic::template Ternary<0x96>(t23, t11, y[1]);
    const Lane t35 = Logic::template Ternary<0x96>(t29, t27, y[2]);
    const Lane t36 = y[3] ^ t32;
    y[0] = t33;
    y[1] = t34;
    y[2] = t35;
    y[3] = t36;
}

}  // namespace
}  // namespace poscomm

#endif
