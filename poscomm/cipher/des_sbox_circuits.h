#ifndef POSCOMM_CIPHER_DES_SBOX_CIRCUITS_H
#define POSCOMM_CIPHER_DES_SBOX_CIRCUITS_H

// The eight DES S-boxes as Boolean circuits over lanes of bits, for the
// bitsliced Triple DES. Generated from the S-box tables by
// scripts/generate-des-sbox-circuits.py; do not edit by hand.
// x[0..5] are the six input bits of one S-box (x[0] the first, the row's high
// bit), each complemented where kDesSBoxInputComplements says; y[0..3]
// receive its four output bits (y[0] the highest). Lane is any type with the
// bitwise operators: a 64-bit word or a vector of words.

#if defined(__GNUC__)
#define POSCOMM_SBOX_INLINE inline __attribute__((always_inline))
#else
#define POSCOMM_SBOX_INLINE inline
#endif

namespace poscomm {
namespace {

// The inputs that each circuit takes complemented, bit i for x[i]; the
// round-key lanes carry these complements.
constexpr unsigned char kDesSBoxInputComplements[8] = {0x20, 0x01, 0x10, 0x04,
                                                       0x16, 0x02, 0x14, 0x03};

// S-box 1: 52 gates.
template <typename Lane>
POSCOMM_SBOX_INLINE void DesSBox1(const Lane* x, Lane* y) {
    const Lane t0 = x[3] ^ x[0];
    const Lane t1 = t0 | x[3];
    const Lane t2 = x[5] | t1;
    const Lane t3 = x[2] & t2;
    const Lane t4 = t0 ^ t3;
    const Lane t5 = x[0] & ~t4;
    const Lane t6 = t0 ^ x[4];
    const Lane t7 = t6 & ~t5;
    const Lane t8 = x[4] ^ x[2];
    const Lane t9 = t7 ^ t8;
    const Lane t10 = x[5] | t9;
    const Lane t11 = t1 & t7;
    const Lane t12 = t11 ^ t10;
    const Lane t13 = t12 & ~x[1];
    const Lane t14 = x[5] & ~t5;
    const Lane t15 = t3 ^ t14;
    const Lane t16 = x[4] & ~t15;
    const Lane t17 = t4 ^ t16;
    const Lane t18 = t17 ^ t13;
    const Lane t19 = t5 ^ x[5];
    const Lane t20 = t9 & ~t19;
    const Lane t21 = t18 & ~t20;
    const Lane t22 = t21 & ~x[3];
    const Lane t23 = t12 & ~t18;
    const Lane t24 = t22 ^ t23;
    const Lane t25 = t24 & ~t6;
    const Lane t26 = x[0] & ~t25;
    const Lane t27 = t11 | t15;
    const Lane t28 = t27 ^ x[4];
    const Lane t29 = t20 ^ t28;
    const Lane t30 = t9 & ~t1;
    const Lane t31 = x[1] & ~t30;
    const Lane t32 = t29 ^ t31;
    const Lane t33 = t32 ^ t26;
    const Lane t34 = t27 ^ t22;
    const Lane t35 = t34 | t3;
    const Lane t36 = t32 | t35;
    const Lane t37 = t9 ^ t15;
    const Lane t38 = t37 & t27;
    const Lane t39 = x[2] & ~t38;
    const Lane t40 = t36 & ~t39;
    const Lane t41 = t40 & ~t11;
    const Lane t42 = x[1] | t41;
    const Lane t43 = t12 ^ t37;
    const Lane t44 = t43 ^ t39;
    const Lane t45 = t44 ^ t42;
    const Lane t46 = t20 ^ t35;
    const Lane t47 = t14 ^ x[3];
    const Lane t48 = t47 & ~x[4];
    const Lane t49 = t46 ^ t48;
    const Lane t50 = x[1] & t49;
    const Lane t51 = t34 ^ t50;
    y[0] = t33;
    y[1] = t18;
    y[2] = t45;
    y[3] = t51;
}

// S-box 2: 48 gates.
template <typename Lane>
POSCOMM_SBOX_INLINE void DesSBox2(const Lane* x, Lane* y) {
    const Lane t0 = x[4] ^ x[0];
    const Lane t1 = x[5] & ~x[2];
    const Lane t2 = t0 ^ t1;
    const Lane t3 = t2 & ~x[5];
    const Lane t4 = x[4] & t3;
    const Lane t5 = x[2] & ~t4;
    const Lane t6 = x[1] & ~t5;
    const Lane t7 = t2 ^ t6;
    const Lane t8 = t7 & x[0];
    const Lane t9 = x[1] & ~t8;
    const Lane t10 = t5 ^ x[5];
    const Lane t11 = t0 & ~x[2];
    const Lane t12 = x[0] | t11;
    const Lane t13 = t10 ^ t12;
    const Lane t14 = t13 ^ t9;
    const Lane t15 = x[4] & ~t4;
    const Lane t16 = x[1] | t15;
    const Lane t17 = t16 & ~x[3];
    const Lane t18 = t14 ^ t17;
    const Lane t19 = t1 & x[4];
    const Lane t20 = x[1] & ~x[5];
    const Lane t21 = t19 ^ t20;
    const Lane t22 = t21 & ~t4;
    const Lane t23 = x[3] & ~t22;
    const Lane t24 = t7 ^ t23;
    const Lane t25 = t18 | x[5];
    const Lane t26 = t0 & ~x[3];
    const Lane t27 = t25 ^ t26;
    const Lane t28 = t27 & ~x[1];
    const Lane t29 = t28 ^ t7;
    const Lane t30 = t23 & ~t1;
    const Lane t31 = x[0] & t30;
    const Lane t32 = t29 ^ t31;
    const Lane t33 = t5 & ~t9;
    const Lane t34 = t33 ^ x[5];
    const Lane t35 = t34 & ~x[4];
    const Lane t36 = t14 & ~t12;
    const Lane t37 = t36 ^ t35;
    const Lane t38 = x[3] | t37;
    const Lane t39 = t32 ^ t38;
    const Lane t40 = t27 ^ t33;
    const Lane t41 = t17 & ~t3;
    const Lane t42 = x[3] | t41;
    const Lane t43 = t40 ^ t42;
    const Lane t44 = x[4] | t43;
    const Lane t45 = t11 | t10;
    const Lane t46 = t45 ^ t28;
    const Lane t47 = t46 ^ t44;
    y[0] = t18;
    y[1] = t24;
    y[2] = t39;
    y[3] = t47;
}

// S-box 3: 48 gates.
template <typename Lane>
POSCOMM_SBOX_INLINE void DesSBox3(const Lane* x, Lane* y) {
    const Lane t0 = x[5] ^ x[1];
    const Lane t1 = t0 ^ x[2];
    const Lane t2 = x[1] & t1;
    const Lane t3 = t2 ^ x[3];
    const Lane t4 = t3 & ~x[5];
    const Lane t5 = x[2] ^ t4;
    const Lane t6 = x[4] & t5;
    const Lane t7 = t1 ^ x[4];
    const Lane t8 = x[3] & t7;
    const Lane t9 = t6 ^ t8;
    const Lane t10 = t9 & ~x[2];
    const Lane t11 = x[0] & ~t10;
    const Lane t12 = x[3] & ~t2;
    const Lane t13 = t0 ^ t12;
    const Lane t14 = t13 ^ t6;
    const Lane t15 = t14 ^ t11;
    const Lane t16 = x[5] & ~t3;
    const Lane t17 = x[3] | t16;
    const Lane t18 = x[0] & t17;
    const Lane t19 = t18 & x[4];
    const Lane t20 = t15 ^ t19;
    const Lane t21 = t3 ^ x[2];
    const Lane t22 = x[0] | t21;
    const Lane t23 = t2 ^ t22;
    const Lane t24 = t23 & ~t20;
    const Lane t25 = t24 & ~x[1];
    const Lane t26 = t7 ^ t18;
    const Lane t27 = t26 ^ t25;
    const Lane t28 = x[4] & ~t23;
    const Lane t29 = t26 ^ t28;
    const Lane t30 = t1 & ~t29;
    const Lane t31 = t23 ^ t30;
    const Lane t32 = x[5] & ~t31;
    const Lane t33 = t13 & x[0];
    const Lane t34 = t33 ^ t32;
    const Lane t35 = x[3] | t34;
    const Lane t36 = t27 ^ t35;
    const Lane t37 = t36 ^ t11;
    const Lane t38 = t32 | t37;
    const Lane t39 = t38 & ~x[3];
    const Lane t40 = t20 & ~t33;
    const Lane t41 = t40 ^ t39;
    const Lane t42 = x[1] | t41;
    const Lane t43 = t36 | t35;
    const Lane t44 = t23 ^ t43;
    const Lane t45 = x[4] & ~t24;
    const Lane t46 = t44 ^ t45;
    const Lane t47 = t46 ^ t42;
    y[0] = t36;
    y[1] = t15;
    y[2] = t47;
    y[3] = t29;
}

// S-box 4: 38 gates.
template <typename Lane>
POSCOMM_SBOX_INLINE void DesSBox4(const Lane* x, Lane* y) {
    const Lane t0 = x[4] ^ x[3];
    const Lane t1 = t0 & ~x[4];
    const Lane t2 = x[2] ^ t1;
    const Lane t3 = t2 & ~x[1];
    const Lane t4 = t3 | x[1];
    const Lane t5 = x[3] & t4;
    const Lane t6 = t2 & t0;
    const Lane t7 = t6 ^ t5;
    const Lane t8 = x[0] | t7;
    const Lane t9 = t0 ^ t3;
    const Lane t10 = t9 ^ t8;
    const Lane t11 = t10 ^ t2;
    const Lane t12 = t11 & x[2];
    const Lane t13 = x[0] & ~t12;
    const Lane t14 = t10 ^ x[4];
    const Lane t15 = t14 & ~t13;
    const Lane t16 = x[1] | t15;
    const Lane t17 = t11 ^ t13;
    const Lane t18 = t17 ^ t16;
    const Lane t19 = t18 & ~x[5];
    const Lane t20 = t10 ^ t19;
    const Lane t21 = t18 ^ x[5];
    const Lane t22 = t20 ^ t21;
    const Lane t23 = t16 & ~t8;
    const Lane t24 = x[4] | t23;
    const Lane t25 = t8 ^ t4;
    const Lane t26 = t11 ^ t25;
    const Lane t27 = t11 & t0;
    const Lane t28 = t26 ^ t27;
    const Lane t29 = t28 ^ t24;
    const Lane t30 = x[5] & ~t29;
    const Lane t31 = t4 & x[0];
    const Lane t32 = t15 ^ t31;
    const Lane t33 = t26 & ~x[2];
    const Lane t34 = t32 ^ t33;
    const Lane t35 = t34 ^ t30;
    const Lane t36 = t29 ^ x[5];
    const Lane t37 = t35 ^ t36;
    y[0] = t20;
    y[1] = t22;
    y[2] = t35;
    y[3] = t37;
}

// S-box 5: 51 gates.
template <typename Lane>
POSCOMM_SBOX_INLINE void DesSBox5(const Lane* x, Lane* y) {
    const Lane t0 = x[3] ^ x[2];
    const Lane t1 = x[5] ^ t0;
    const Lane t2 = t1 | x[3];
    const Lane t3 = t0 ^ t2;
    const Lane t4 = x[0] & ~t3;
    const Lane t5 = t1 ^ t4;
    const Lane t6 = x[2] ^ x[0];
    const Lane t7 = t3 & ~t6;
    const Lane t8 = x[4] & ~t7;
    const Lane t9 = t5 ^ t8;
    const Lane t10 = t6 & ~t8;
    const Lane t11 = t9 & ~t10;
    const Lane t12 = x[0] | t11;
    const Lane t13 = t6 & t4;
    const Lane t14 = t2 & ~t13;
    const Lane t15 = x[4] ^ t14;
    const Lane t16 = t15 ^ t12;
    const Lane t17 = t16 & t3;
    const Lane t18 = x[3] & ~t17;
    const Lane t19 = x[0] ^ t18;
    const Lane t20 = x[4] & t19;
    const Lane t21 = t7 ^ t13;
    const Lane t22 = x[3] | t21;
    const Lane t23 = t22 & ~x[1];
    const Lane t24 = t16 & ~t23;
    const Lane t25 = t24 ^ t20;
    const Lane t26 = x[1] | t25;
    const Lane t27 = t16 ^ t26;
    const Lane t28 = t27 & ~t0;
    const Lane t29 = x[1] & ~t28;
    const Lane t30 = t9 ^ t23;
    const Lane t31 = t10 & t30;
    const Lane t32 = t12 ^ t31;
    const Lane t33 = t32 ^ t29;
    const Lane t34 = t18 ^ t11;
    const Lane t35 = t5 & x[2];
    const Lane t36 = t35 & ~x[1];
    const Lane t37 = t34 ^ t36;
    const Lane t38 = x[4] & ~t37;
    const Lane t39 = t33 ^ t38;
    const Lane t40 = x[0] | t39;
    const Lane t41 = t38 | t3;
    const Lane t42 = x[0] ^ t41;
    const Lane t43 = t40 & t42;
    const Lane t44 = x[1] & t39;
    const Lane t45 = t44 | t43;
    const Lane t46 = x[4] & ~t45;
    const Lane t47 = t27 ^ t30;
    const Lane t48 = t47 ^ t44;
    const Lane t49 = t48 ^ t40;
    const Lane t50 = t49 ^ t46;
    y[0] = t50;
    y[1] = t30;
    y[2] = t27;
    y[3] = t39;
}

// S-box 6: 48 gates.
template <typename Lane>
POSCOMM_SBOX_INLINE void DesSBox6(const Lane* x, Lane* y) {
    const Lane t0 = x[4] | x[0];
    const Lane t1 = x[1] ^ t0;
    const Lane t2 = x[4] ^ x[0];
    const Lane t3 = x[2] & t2;
    const Lane t4 = t1 ^ t3;
    const Lane t5 = t4 & ~x[2];
    const Lane t6 = t2 ^ t5;
    const Lane t7 = x[4] | x[2];
    const Lane t8 = t7 & ~x[3];
    const Lane t9 = t6 ^ t8;
    const Lane t10 = t9 & x[3];
    const Lane t11 = x[4] & ~t10;
    const Lane t12 = t4 | t11;
    const Lane t13 = x[3] | t6;
    const Lane t14 = t4 ^ t13;
    const Lane t15 = t14 | x[4];
    const Lane t16 = t15 & t12;
    const Lane t17 = x[2] & ~t16;
    const Lane t18 = t15 | t10;
    const Lane t19 = t18 ^ t17;
    const Lane t20 = x[5] & t19;
    const Lane t21 = t9 ^ t20;
    const Lane t22 = t6 ^ t15;
    const Lane t23 = x[0] & ~t5;
    const Lane t24 = t23 | t22;
    const Lane t25 = x[3] & ~t24;
    const Lane t26 = t23 ^ t25;
    const Lane t27 = x[5] & t26;
    const Lane t28 = t27 & ~t17;
    const Lane t29 = x[5] & ~t28;
    const Lane t30 = t13 ^ x[2];
    const Lane t31 = t10 ^ t30;
    const Lane t32 = t31 ^ t29;
    const Lane t33 = t32 ^ t4;
    const Lane t34 = t16 ^ t24;
    const Lane t35 = t34 & ~x[0];
    const Lane t36 = t33 ^ t35;
    const Lane t37 = t18 & ~x[4];
    const Lane t38 = t8 ^ t23;
    const Lane t39 = t38 ^ t37;
    const Lane t40 = t0 & ~t39;
    const Lane t41 = t40 & ~x[5];
    const Lane t42 = t36 ^ t41;
    const Lane t43 = t21 & ~t30;
    const Lane t44 = t12 & ~t43;
    const Lane t45 = x[1] | t44;
    const Lane t46 = t32 ^ t45;
    const Lane t47 = t14 ^ t27;
    y[0] = t21;
    y[1] = t42;
    y[2] = t46;
    y[3] = t47;
}

// S-box 7: 48 gates.
template <typename Lane>
POSCOMM_SBOX_INLINE void DesSBox7(const Lane* x, Lane* y) {
    const Lane t0 = x[4] | x[1];
    const Lane t1 = x[5] ^ t0;
    const Lane t2 = t1 & ~x[2];
    const Lane t3 = x[4] & x[1];
    const Lane t4 = t3 ^ t2;
    const Lane t5 = t1 & ~x[4];
    const Lane t6 = x[3] | t5;
    const Lane t7 = t4 ^ t6;
    const Lane t8 = t7 ^ t5;
    const Lane t9 = x[1] | t8;
    const Lane t10 = x[2] ^ t9;
    const Lane t11 = t10 | t5;
    const Lane t12 = x[3] & t11;
    const Lane t13 = x[4] ^ t12;
    const Lane t14 = t13 & ~x[5];
    const Lane t15 = t10 ^ t14;
    const Lane t16 = t15 & ~x[0];
    const Lane t17 = t7 ^ t16;
    const Lane t18 = t13 & ~t17;
    const Lane t19 = x[5] & ~x[2];
    const Lane t20 = t18 | t19;
    const Lane t21 = t20 & ~x[4];
    const Lane t22 = t18 ^ t21;
    const Lane t23 = x[0] | t22;
    const Lane t24 = x[5] & ~t2;
    const Lane t25 = t10 ^ t24;
    const Lane t26 = x[3] & ~x[4];
    const Lane t27 = t25 ^ t26;
    const Lane t28 = t27 ^ t23;
    const Lane t29 = t28 & t24;
    const Lane t30 = t29 | t15;
    const Lane t31 = x[5] & ~t18;
    const Lane t32 = t31 ^ t30;
    const Lane t33 = x[0] & ~t32;
    const Lane t34 = t23 ^ t7;
    const Lane t35 = t31 & ~x[1];
    const Lane t36 = t34 ^ t35;
    const Lane t37 = t36 ^ t33;
    const Lane t38 = t13 ^ t29;
    const Lane t39 = t25 ^ t14;
    const Lane t40 = t20 | t39;
    const Lane t41 = t40 & ~x[1];
    const Lane t42 = t38 ^ t41;
    const Lane t43 = t42 & ~t6;
    const Lane t44 = t29 ^ t43;
    const Lane t45 = t24 & t44;
    const Lane t46 = x[0] & ~t45;
    const Lane t47 = t42 ^ t46;
    y[0] = t17;
    y[1] = t37;
    y[2] = t28;
    y[3] = t47;
}

// S-box 8: 47 gates.
template <typename Lane>
POSCOMM_SBOX_INLINE void DesSBox8(const Lane* x, Lane* y) {
    const Lane t0 = x[0] & ~x[2];
    const Lane t1 = x[1] & ~t0;
    const Lane t2 = x[3] ^ t1;
    const Lane t3 = t2 | x[1];
    const Lane t4 = x[0] & t3;
    const Lane t5 = x[2] ^ t4;
    const Lane t6 = t5 & ~x[4];
    const Lane t7 = t2 ^ t6;
    const Lane t8 = t7 ^ t3;
    const Lane t9 = x[2] & ~t8;
    const Lane t10 = x[4] ^ x[3];
    const Lane t11 = t10 ^ t9;
    const Lane t12 = t11 | x[2];
    const Lane t13 = t2 ^ t12;
    const Lane t14 = x[3] & ~t13;
    const Lane t15 = t7 ^ x[0];
    const Lane t16 = x[1] & ~x[2];
    const Lane t17 = x[2] | t16;
    const Lane t18 = t15 ^ t17;
    const Lane t19 = t18 ^ t3;
    const Lane t20 = t19 & ~t11;
    const Lane t21 = t20 ^ t14;
    const Lane t22 = x[5] | t21;
    const Lane t23 = x[4] & t18;
    const Lane t24 = t8 ^ t16;
    const Lane t25 = t24 ^ t23;
    const Lane t26 = t25 ^ t22;
    const Lane t27 = t11 & ~x[0];
    const Lane t28 = x[5] | t27;
    const Lane t29 = t7 ^ t28;
    const Lane t30 = t18 | t10;
    const Lane t31 = t30 & ~t14;
    const Lane t32 = t23 ^ x[2];
    const Lane t33 = t10 | x[0];
    const Lane t34 = x[1] ^ t33;
    const Lane t35 = x[4] | t34;
    const Lane t36 = t32 ^ t35;
    const Lane t37 = t36 ^ t31;
    const Lane t38 = t25 & t37;
    const Lane t39 = t4 | t38;
    const Lane t40 = x[5] & ~t39;
    const Lane t41 = t36 ^ t40;
    const Lane t42 = t8 ^ t30;
    const Lane t43 = x[3] & ~t5;
    const Lane t44 = t42 ^ t43;
    const Lane t45 = x[5] & ~t44;
    const Lane t46 = t25 ^ t45;
    y[0] = t26;
    y[1] = t29;
    y[2] = t41;
    y[3] = t46;
}

}  // namespace
}  // namespace poscomm

#endif
