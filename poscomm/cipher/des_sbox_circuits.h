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
constexpr unsigned char kDesSBoxInputComplements[8] = {0x20, 0x01, 0x10, 0x04, 0x16, 0x02, 0x14, 0x03};

// S-box 1: 53 gates.
template <typename Lane>
POSCOMM_SBOX_INLINE void DesSBox1(const Lane* x, Lane* y) {
    const Lane t0 = x[3] ^ x[0];
    const Lane t1 = x[5] & t0;
    const Lane t2 = x[2] ^ t1;
    const Lane t3 = t2 & t0;
    const Lane t4 = x[5] | t3;
    const Lane t5 = t2 ^ t4;
    const Lane t6 = x[0] & t5;
    const Lane t7 = t0 ^ t6;
    const Lane t8 = t7 & ~x[4];
    const Lane t9 = t2 ^ t8;
    const Lane t10 = t5 ^ x[4];
    const Lane t11 = t6 ^ t10;
    const Lane t12 = t11 & ~t2;
    const Lane t13 = t12 & ~t7;
    const Lane t14 = t3 | t13;
    const Lane t15 = t14 & ~t8;
    const Lane t16 = x[1] | t15;
    const Lane t17 = t9 ^ t16;
    const Lane t18 = t10 ^ t8;
    const Lane t19 = t12 ^ t18;
    const Lane t20 = t17 & ~x[3];
    const Lane t21 = t11 & ~t20;
    const Lane t22 = x[1] | t21;
    const Lane t23 = t19 ^ t22;
    const Lane t24 = t22 | t10;
    const Lane t25 = t13 ^ x[1];
    const Lane t26 = x[4] & ~t25;
    const Lane t27 = t24 ^ t26;
    const Lane t28 = t27 & ~x[2];
    const Lane t29 = t23 ^ t28;
    const Lane t30 = t3 & ~t21;
    const Lane t31 = t25 ^ t30;
    const Lane t32 = t20 ^ t18;
    const Lane t33 = x[2] & ~t32;
    const Lane t34 = t31 ^ t33;
    const Lane t35 = t6 | x[2];
    const Lane t36 = t11 ^ t35;
    const Lane t37 = t16 & t36;
    const Lane t38 = t37 & ~t13;
    const Lane t39 = x[0] & ~t38;
    const Lane t40 = t34 ^ t39;
    const Lane t41 = t17 ^ x[1];
    const Lane t42 = t29 ^ t41;
    const Lane t43 = t34 | x[3];
    const Lane t44 = t40 ^ t43;
    const Lane t45 = x[4] | t44;
    const Lane t46 = t42 ^ t45;
    const Lane t47 = t35 & t29;
    const Lane t48 = t44 ^ t47;
    const Lane t49 = x[4] & ~t48;
    const Lane t50 = t43 ^ t49;
    const Lane t51 = x[5] & ~t50;
    const Lane t52 = t46 ^ t51;
    y[0] = t40;
    y[1] = t29;
    y[2] = t17;
    y[3] = t52;
}

// S-box 2: 49 gates.
template <typename Lane>
POSCOMM_SBOX_INLINE void DesSBox2(const Lane* x, Lane* y) {
    const Lane t0 = x[4] ^ x[1];
    const Lane t1 = t0 & x[0];
    const Lane t2 = x[4] | t1;
    const Lane t3 = x[0] ^ t2;
    const Lane t4 = x[5] | t3;
    const Lane t5 = t0 ^ t4;
    const Lane t6 = t4 & x[1];
    const Lane t7 = x[0] & ~t5;
    const Lane t8 = t6 ^ t7;
    const Lane t9 = x[3] | t8;
    const Lane t10 = t5 ^ t9;
    const Lane t11 = t4 | t2;
    const Lane t12 = t11 & ~x[4];
    const Lane t13 = x[5] ^ t12;
    const Lane t14 = t8 | t13;
    const Lane t15 = x[2] & t14;
    const Lane t16 = t10 ^ t15;
    const Lane t17 = x[5] ^ x[0];
    const Lane t18 = t0 ^ t17;
    const Lane t19 = x[5] | x[1];
    const Lane t20 = t6 ^ t19;
    const Lane t21 = x[2] & t20;
    const Lane t22 = t18 ^ t21;
    const Lane t23 = t13 & ~t15;
    const Lane t24 = t4 & ~t23;
    const Lane t25 = t19 & ~t24;
    const Lane t26 = x[3] & ~t25;
    const Lane t27 = t22 ^ t26;
    const Lane t28 = t13 ^ x[1];
    const Lane t29 = t27 & t4;
    const Lane t30 = x[2] | t29;
    const Lane t31 = t28 ^ t30;
    const Lane t32 = t24 & ~t10;
    const Lane t33 = t13 | t32;
    const Lane t34 = t7 ^ x[1];
    const Lane t35 = t24 ^ t34;
    const Lane t36 = t35 & ~x[2];
    const Lane t37 = t33 ^ t36;
    const Lane t38 = x[3] | t37;
    const Lane t39 = t31 ^ t38;
    const Lane t40 = t34 & ~t13;
    const Lane t41 = t18 ^ t40;
    const Lane t42 = t25 & t17;
    const Lane t43 = x[2] | t42;
    const Lane t44 = t41 ^ t43;
    const Lane t45 = t33 ^ t10;
    const Lane t46 = t45 & ~x[1];
    const Lane t47 = x[3] & ~t46;
    const Lane t48 = t44 ^ t47;
    y[0] = t48;
    y[1] = t27;
    y[2] = t39;
    y[3] = t16;
}

// S-box 3: 48 gates.
template <typename Lane>
POSCOMM_SBOX_INLINE void DesSBox3(const Lane* x, Lane* y) {
    const Lane t0 = x[5] ^ x[2];
    const Lane t1 = x[5] | x[3];
    const Lane t2 = x[0] & t1;
    const Lane t3 = t0 ^ t2;
    const Lane t4 = x[3] ^ x[2];
    const Lane t5 = x[0] | t4;
    const Lane t6 = x[4] & t5;
    const Lane t7 = t3 ^ t6;
    const Lane t8 = t7 ^ x[3];
    const Lane t9 = x[0] & t8;
    const Lane t10 = t9 & ~t0;
    const Lane t11 = x[1] & ~t10;
    const Lane t12 = t7 ^ t11;
    const Lane t13 = x[4] ^ x[0];
    const Lane t14 = t4 ^ t13;
    const Lane t15 = t5 & ~t10;
    const Lane t16 = t15 & ~x[2];
    const Lane t17 = t8 ^ t16;
    const Lane t18 = x[1] | t17;
    const Lane t19 = t14 ^ t18;
    const Lane t20 = t0 ^ x[1];
    const Lane t21 = t15 ^ t20;
    const Lane t22 = t8 & ~t21;
    const Lane t23 = x[5] & ~t22;
    const Lane t24 = t19 ^ t23;
    const Lane t25 = t24 & ~t11;
    const Lane t26 = t20 ^ t25;
    const Lane t27 = t25 | t12;
    const Lane t28 = t9 ^ t27;
    const Lane t29 = x[4] & t28;
    const Lane t30 = t26 ^ t29;
    const Lane t31 = t1 & ~x[2];
    const Lane t32 = t30 ^ t31;
    const Lane t33 = t21 & t32;
    const Lane t34 = t24 | t1;
    const Lane t35 = x[4] & t34;
    const Lane t36 = t33 ^ t35;
    const Lane t37 = x[0] | t36;
    const Lane t38 = t30 ^ t37;
    const Lane t39 = t20 ^ t14;
    const Lane t40 = t35 & ~x[2];
    const Lane t41 = t39 ^ t40;
    const Lane t42 = t38 & t22;
    const Lane t43 = t35 ^ t42;
    const Lane t44 = x[5] & t30;
    const Lane t45 = t43 ^ t44;
    const Lane t46 = x[3] & t45;
    const Lane t47 = t41 ^ t46;
    y[0] = t24;
    y[1] = t47;
    y[2] = t38;
    y[3] = t12;
}

// S-box 4: 38 gates.
template <typename Lane>
POSCOMM_SBOX_INLINE void DesSBox4(const Lane* x, Lane* y) {
    const Lane t0 = x[4] ^ x[3];
    const Lane t1 = t0 & x[4];
    const Lane t2 = x[2] ^ t1;
    const Lane t3 = x[1] | t2;
    const Lane t4 = t0 ^ t3;
    const Lane t5 = t0 & ~t2;
    const Lane t6 = t3 & ~x[1];
    const Lane t7 = x[3] | t6;
    const Lane t8 = t5 ^ t7;
    const Lane t9 = x[0] & t8;
    const Lane t10 = t4 ^ t9;
    const Lane t11 = t2 & ~x[0];
    const Lane t12 = t4 ^ t11;
    const Lane t13 = t12 & ~x[2];
    const Lane t14 = t6 ^ t13;
    const Lane t15 = t5 ^ x[0];
    const Lane t16 = t10 & ~t15;
    const Lane t17 = x[4] | t16;
    const Lane t18 = t14 ^ t17;
    const Lane t19 = x[5] & t18;
    const Lane t20 = t10 ^ t19;
    const Lane t21 = t18 ^ x[5];
    const Lane t22 = t20 ^ t21;
    const Lane t23 = t15 & t7;
    const Lane t24 = t21 ^ t23;
    const Lane t25 = t15 ^ t1;
    const Lane t26 = x[1] | t25;
    const Lane t27 = t24 ^ t26;
    const Lane t28 = t15 & x[1];
    const Lane t29 = t22 ^ t28;
    const Lane t30 = t0 & ~t28;
    const Lane t31 = t16 ^ t30;
    const Lane t32 = x[3] & t31;
    const Lane t33 = t29 ^ t32;
    const Lane t34 = t33 & ~x[5];
    const Lane t35 = t27 ^ t34;
    const Lane t36 = t33 ^ t19;
    const Lane t37 = t35 ^ t36;
    y[0] = t37;
    y[1] = t35;
    y[2] = t22;
    y[3] = t20;
}

// S-box 5: 52 gates.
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
    const Lane t10 = t5 & ~t2;
    const Lane t11 = x[3] ^ t10;
    const Lane t12 = t7 | t11;
    const Lane t13 = t12 & ~x[1];
    const Lane t14 = t9 ^ t13;
    const Lane t15 = t4 | x[5];
    const Lane t16 = x[3] & t15;
    const Lane t17 = t9 ^ t16;
    const Lane t18 = t8 & t1;
    const Lane t19 = t15 ^ t18;
    const Lane t20 = x[2] & t19;
    const Lane t21 = t2 ^ t20;
    const Lane t22 = x[1] & t21;
    const Lane t23 = t17 ^ t22;
    const Lane t24 = x[5] & ~t6;
    const Lane t25 = t21 & ~t4;
    const Lane t26 = t0 ^ t25;
    const Lane t27 = t26 & ~x[1];
    const Lane t28 = t24 ^ t27;
    const Lane t29 = t28 & ~x[4];
    const Lane t30 = t23 ^ t29;
    const Lane t31 = t16 ^ x[4];
    const Lane t32 = t26 ^ t31;
    const Lane t33 = t12 & ~t3;
    const Lane t34 = t17 ^ t33;
    const Lane t35 = x[0] | t34;
    const Lane t36 = t32 ^ t35;
    const Lane t37 = t6 & t1;
    const Lane t38 = t30 ^ t37;
    const Lane t39 = t35 & ~t38;
    const Lane t40 = x[1] | t39;
    const Lane t41 = t36 ^ t40;
    const Lane t42 = t41 ^ t14;
    const Lane t43 = x[1] & t30;
    const Lane t44 = t42 ^ t43;
    const Lane t45 = x[0] | t30;
    const Lane t46 = t44 ^ t45;
    const Lane t47 = t45 & t17;
    const Lane t48 = t21 & t47;
    const Lane t49 = t43 | t48;
    const Lane t50 = x[4] & ~t49;
    const Lane t51 = t46 ^ t50;
    y[0] = t51;
    y[1] = t14;
    y[2] = t41;
    y[3] = t30;
}

// S-box 6: 48 gates.
template <typename Lane>
POSCOMM_SBOX_INLINE void DesSBox6(const Lane* x, Lane* y) {
    const Lane t0 = x[3] ^ x[0];
    const Lane t1 = x[4] ^ t0;
    const Lane t2 = t1 & t0;
    const Lane t3 = x[1] ^ t2;
    const Lane t4 = x[2] | t3;
    const Lane t5 = t1 ^ t4;
    const Lane t6 = t2 | x[4];
    const Lane t7 = t0 & ~x[1];
    const Lane t8 = t6 ^ t7;
    const Lane t9 = x[2] & ~t8;
    const Lane t10 = t6 ^ t9;
    const Lane t11 = t5 & ~t8;
    const Lane t12 = x[0] & t11;
    const Lane t13 = t10 ^ t12;
    const Lane t14 = x[5] & t13;
    const Lane t15 = t5 ^ t14;
    const Lane t16 = t3 ^ x[5];
    const Lane t17 = t13 ^ t16;
    const Lane t18 = t15 | t14;
    const Lane t19 = x[2] & t18;
    const Lane t20 = x[0] & ~t19;
    const Lane t21 = t17 ^ t20;
    const Lane t22 = t7 | x[2];
    const Lane t23 = t20 ^ t22;
    const Lane t24 = t15 & ~t2;
    const Lane t25 = x[5] & t24;
    const Lane t26 = t23 ^ t25;
    const Lane t27 = x[3] & ~t26;
    const Lane t28 = t21 ^ t27;
    const Lane t29 = t19 ^ t16;
    const Lane t30 = x[4] & x[2];
    const Lane t31 = t18 ^ t30;
    const Lane t32 = t31 & ~x[3];
    const Lane t33 = t29 ^ t32;
    const Lane t34 = t5 & ~t2;
    const Lane t35 = t32 ^ t34;
    const Lane t36 = t20 | t35;
    const Lane t37 = x[5] & ~t36;
    const Lane t38 = t33 ^ t37;
    const Lane t39 = t38 & ~t27;
    const Lane t40 = t8 ^ t39;
    const Lane t41 = t28 | t26;
    const Lane t42 = x[5] & t41;
    const Lane t43 = t40 ^ t42;
    const Lane t44 = t40 & ~t34;
    const Lane t45 = t13 ^ t44;
    const Lane t46 = x[2] & t45;
    const Lane t47 = t43 ^ t46;
    y[0] = t15;
    y[1] = t28;
    y[2] = t47;
    y[3] = t38;
}

// S-box 7: 48 gates.
template <typename Lane>
POSCOMM_SBOX_INLINE void DesSBox7(const Lane* x, Lane* y) {
    const Lane t0 = x[4] & x[1];
    const Lane t1 = x[4] | x[1];
    const Lane t2 = x[5] ^ t1;
    const Lane t3 = t2 & ~x[2];
    const Lane t4 = t0 ^ t3;
    const Lane t5 = t2 & ~x[4];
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
    const Lane t18 = x[5] & ~t3;
    const Lane t19 = t10 ^ t18;
    const Lane t20 = x[3] & ~x[4];
    const Lane t21 = t19 ^ t20;
    const Lane t22 = t13 & ~t17;
    const Lane t23 = x[5] & ~x[2];
    const Lane t24 = t22 | t23;
    const Lane t25 = t24 & ~x[4];
    const Lane t26 = t22 ^ t25;
    const Lane t27 = x[0] | t26;
    const Lane t28 = t21 ^ t27;
    const Lane t29 = t28 & t18;
    const Lane t30 = t13 ^ t29;
    const Lane t31 = t19 ^ t14;
    const Lane t32 = t24 | t31;
    const Lane t33 = t32 & ~x[1];
    const Lane t34 = t30 ^ t33;
    const Lane t35 = t34 & ~t6;
    const Lane t36 = t29 ^ t35;
    const Lane t37 = t18 & t36;
    const Lane t38 = x[0] & ~t37;
    const Lane t39 = t34 ^ t38;
    const Lane t40 = t27 ^ t7;
    const Lane t41 = x[5] & ~t22;
    const Lane t42 = t41 & ~x[1];
    const Lane t43 = t40 ^ t42;
    const Lane t44 = t29 | t15;
    const Lane t45 = t41 ^ t44;
    const Lane t46 = x[0] & ~t45;
    const Lane t47 = t43 ^ t46;
    y[0] = t17;
    y[1] = t47;
    y[2] = t28;
    y[3] = t39;
}

// S-box 8: 47 gates.
template <typename Lane>
POSCOMM_SBOX_INLINE void DesSBox8(const Lane* x, Lane* y) {
    const Lane t0 = x[5] ^ x[4];
    const Lane t1 = t0 & x[0];
    const Lane t2 = x[5] ^ t1;
    const Lane t3 = x[3] & t2;
    const Lane t4 = t0 ^ t3;
    const Lane t5 = t2 & x[4];
    const Lane t6 = x[2] | t5;
    const Lane t7 = t4 ^ t6;
    const Lane t8 = x[3] ^ x[0];
    const Lane t9 = t8 & ~t2;
    const Lane t10 = t9 | x[0];
    const Lane t11 = t10 & ~x[2];
    const Lane t12 = t9 ^ t11;
    const Lane t13 = x[1] & ~t12;
    const Lane t14 = t7 ^ t13;
    const Lane t15 = t8 ^ x[2];
    const Lane t16 = t10 & ~x[4];
    const Lane t17 = t15 ^ t16;
    const Lane t18 = t15 & ~x[3];
    const Lane t19 = t4 & ~t18;
    const Lane t20 = x[5] & t19;
    const Lane t21 = t17 ^ t20;
    const Lane t22 = t14 ^ t5;
    const Lane t23 = t17 & ~t22;
    const Lane t24 = t15 & t10;
    const Lane t25 = t22 ^ t24;
    const Lane t26 = x[3] & ~t25;
    const Lane t27 = t23 ^ t26;
    const Lane t28 = x[1] & ~t27;
    const Lane t29 = t21 ^ t28;
    const Lane t30 = t25 ^ t4;
    const Lane t31 = t5 & ~t17;
    const Lane t32 = t31 & ~x[0];
    const Lane t33 = t30 ^ t32;
    const Lane t34 = t6 & ~t31;
    const Lane t35 = t7 & ~t34;
    const Lane t36 = t12 | t35;
    const Lane t37 = t36 & ~x[1];
    const Lane t38 = t33 ^ t37;
    const Lane t39 = t29 ^ t22;
    const Lane t40 = x[4] | t38;
    const Lane t41 = t39 ^ t40;
    const Lane t42 = t39 & t23;
    const Lane t43 = x[3] | t13;
    const Lane t44 = t42 ^ t43;
    const Lane t45 = x[1] & t44;
    const Lane t46 = t41 ^ t45;
    y[0] = t46;
    y[1] = t14;
    y[2] = t38;
    y[3] = t29;
}

}  // namespace
}  // namespace poscomm

#endif
