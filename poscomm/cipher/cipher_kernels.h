#ifndef POSCOMM_CIPHER_CIPHER_KERNELS_H
#define POSCOMM_CIPHER_CIPHER_KERNELS_H

// The many-block paths of the frame transform. Every block of a frame is
// enciphered on its own (electronic codebook), so many run side by side:
// - Triple DES bitsliced: bit n of every block sits in one machine word, so
//   the S-boxes are Boolean circuits over whole words and no table is indexed
//   by key or data;
// - 3-Way with one block per element of a vector of 32-bit words.
// Kernels of several widths give the same bytes; the widest one this
// processor runs is chosen once, in cipher_kernels_selection.cpp.

#include <cstdint>

namespace poscomm {

// The keys of the three DES stages in the order they run, as the bitsliced
// kernels take them. keyBits[stage][b] is bit b of that stage's 8-byte key
// (from 0 at the top of byte 0) as a word of all ones or all zeros, and
// keyBits[stage][64 + b] its complement. sources[stage][round][i] says which
// of them is bit i of that round's key (in the order of the expansion, S-box
// 1 first): the key schedule as fixed tables, in the order of the stage's
// direction, taking the complement where an S-box circuit takes that input
// complemented, so that one XOR with the expanded half gives a circuit's
// input. The tables are the same for every key; only keyBits is secret.
struct TripleDesRoundKeyBits {
    uint64_t keyBits[3][128];
    const unsigned char (*sources[3])[48];
};

// A 3-Way key as one direction's object holds it: key words, round count,
// round constants (rounds + 1 of them), and whether the block's bits are
// reversed before and after the rounds (decryption).
struct ThreeWayBlockKey {
    uint32_t k0, k1, k2;
    int rounds;
    const uint32_t* constants;
    bool reverseBits;
};

// Each runs over `count` blocks in place. Triple DES runs its three DES
// stages with one initial and one final permutation around them.
using TripleDesBlocksFunction = void (*)(const TripleDesRoundKeyBits& keys, unsigned char* blocks,
                                         int count);
using ThreeWayBlocksFunction = void (*)(const ThreeWayBlockKey& key, unsigned char* blocks,
                                        int count);

struct CipherKernels {
    const char* name;
    TripleDesBlocksFunction tripleDes;
    ThreeWayBlocksFunction threeWay;
};

// The kernels every frame uses: those the library's settings name
// (ConfiguredCipherKernelName), else the widest that this processor supports.
const CipherKernels& SelectedCipherKernels();

// The kernel set called `name` where this processor runs it, else the widest
// it runs.
CipherKernels ChooseCipherKernels(const char* name);

// The name of the kernel set that the library's settings ask for, or an
// empty text; defined with the settings (api/library_settings.cpp).
const char* ConfiguredCipherKernelName();

// Every kernel set that this processor can run, the portable one first; for
// the settings, tests and benchmarks that compare them. Returns how many were
// written (at most max).
constexpr int kMaxCipherKernels = 8;
int AvailableCipherKernels(CipherKernels* kernels, int max);

// The kernels themselves. The portable ones are built everywhere; the SSE2,
// AVX2 and AVX-512 ones for x86, 64-bit and 32-bit alike. A 32-bit build assumes no
// more than the 80386, so there those files alone are built for their
// instruction sets and run only where the processor reports them.
void RunTripleDesBlocksPortable(const TripleDesRoundKeyBits& keys, unsigned char* blocks,
                                int count);
void RunThreeWayBlocksPortable(const ThreeWayBlockKey& key, unsigned char* blocks, int count);
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define POSCOMM_CIPHER_X86_KERNELS 1
void RunTripleDesBlocksSse2(const TripleDesRoundKeyBits& keys, unsigned char* blocks, int count);
void RunThreeWayBlocksSse2(const ThreeWayBlockKey& key, unsigned char* blocks, int count);
void RunTripleDesBlocksAvx2(const TripleDesRoundKeyBits& keys, unsigned char* blocks, int count);
void RunThreeWayBlocksAvx2(const ThreeWayBlockKey& key, unsigned char* blocks, int count);
void RunTripleDesBlocksAvx512(const TripleDesRoundKeyBits& keys, unsigned char* blocks, int count);
void RunThreeWayBlocksAvx512(const ThreeWayBlockKey& key, unsigned char* blocks, int count);
#endif

// The entry of a kernel built for an instruction set that the rest of a
// 32-bit build does not assume: 32-bit Windows keeps the stack aligned to 4
// bytes only, and the kernels' vectors want 16 or 32, so it realigns it.
#if defined(__i386__) && defined(__GNUC__)
#define POSCOMM_KERNEL_ENTRY __attribute__((force_align_arg_pointer))
#else
#define POSCOMM_KERNEL_ENTRY
#endif

}  // namespace poscomm

#endif
