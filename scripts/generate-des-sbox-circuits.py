#!/usr/bin/env python3
"""Derives the Boolean circuits of the eight DES S-boxes for the bitsliced
Triple DES and writes poscomm/cipher/des_sbox_circuits.h.

Each S-box table becomes a truth table (6 inputs, 4 outputs), which the
logic synthesiser of Debian's berkeley-abc package turns into a network of
AND, OR, XOR, AND-NOT and NOT gates; several synthesis scripts and seeds are
tried and the smallest network is kept. Only needed to regenerate the header:
  apt-get install berkeley-abc
  scripts/generate-des-sbox-circuits.py [--seconds-per-try N]
The header's known answers are checked by the cipher tests, not here; this
script does check every circuit against its table before writing it.
"""

import argparse
import os
import re
import subprocess
import tempfile

# The S-boxes as the DES standard prints them: [box][row][column].
S_BOXES = [
    [[14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7],
     [0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8],
     [4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0],
     [15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13]],
    [[15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10],
     [3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5],
     [0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15],
     [13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9]],
    [[10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8],
     [13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1],
     [13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7],
     [1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12]],
    [[7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15],
     [13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9],
     [10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4],
     [3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14]],
    [[2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9],
     [14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6],
     [4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14],
     [11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3]],
    [[12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11],
     [10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8],
     [9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6],
     [4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13]],
    [[4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1],
     [13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6],
     [1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2],
     [6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12]],
    [[13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7],
     [1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2],
     [7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8],
     [2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11]],
]

# Unit cost for the gates one instruction does on the SIMD paths; the others
# cost two so that the mapper avoids them.
GATE_LIBRARY = """\
GATE ZERO 0 O=CONST0;
GATE ONE 0 O=CONST1;
GATE BUF 1 O=a; PIN * NONINV 1 999 1 0 1 0
GATE INV 1 O=!a; PIN * INV 1 999 1 0 1 0
GATE AND 1 O=a*b; PIN * NONINV 1 999 1 0 1 0
GATE OR 1 O=a+b; PIN * NONINV 1 999 1 0 1 0
GATE XOR 1 O=a*!b+!a*b; PIN * UNKNOWN 1 999 1 0 1 0
GATE ANDN 1 O=a*!b; PIN * UNKNOWN 1 999 1 0 1 0
GATE XNOR 2 O=a*b+!a*!b; PIN * UNKNOWN 1 999 1 0 1 0
GATE NAND 2 O=!(a*b); PIN * INV 1 999 1 0 1 0
GATE NOR 2 O=!(a+b); PIN * INV 1 999 1 0 1 0
GATE ORN 2 O=a+!b; PIN * UNKNOWN 1 999 1 0 1 0
"""

ALIASES = """\
alias b balance
alias rw rewrite
alias rwz rewrite -z
alias rf refactor
alias rfz refactor -z
alias rs resub
alias resyn2 "b; rw; rf; b; rw; rwz; b; rfz; rwz; b"
alias compress2rs "b -l; rs -K 6 -l; rw -l; rs -K 6 -N 2 -l; rf -l; rs -K 8 -l; b -l; rs -K 8 -N 2 -l; rw -l; rs -K 10 -l; rwz -l; rs -K 10 -N 2 -l; b -l; rs -K 12 -l; rfz -l; rs -K 12 -N 2 -l; rwz -l; b -l"
"""

FLOWS = [
    "strash; resyn2; resyn2; dch; map -a; mfs2; strash; dch -f; map -a",
    "collapse; strash; dc2; resyn2; dch -f; map -a; mfs2; strash; dch -f; map -a",
] + [
    "strash; &get -n; &deepsyn -T {seconds} -S %d; &put; dch -f; map -a; mfs2; "
    "strash; dch -f; map -a" % seed for seed in (0, 3, 5, 7, 11, 13, 17, 23, 29)
]

EXPRESSIONS = {
    "BUF": "{a}", "INV": "~{a}", "AND": "{a} & {b}", "OR": "{a} | {b}",
    "XOR": "{a} ^ {b}", "ANDN": "{a} & ~{b}", "XNOR": "~({a} ^ {b})",
    "NAND": "~({a} & {b})", "NOR": "~({a} | {b})", "ORN": "{a} | ~{b}",
}


def output_of(box, value):
    """The 4-bit output of S-box `box` for the six input bits `value` (bit 1 highest)."""
    row = ((value >> 4) & 2) | (value & 1)
    column = (value >> 1) & 15
    return S_BOXES[box][row][column]


def write_pla(box, path):
    with open(path, "w") as f:
        f.write(".i 6\n.o 4\n.ilb x1 x2 x3 x4 x5 x6\n.ob y1 y2 y3 y4\n.type fr\n")
        for value in range(64):
            f.write("%s %s\n" % (format(value, "06b"), format(output_of(box, value), "04b")))
        f.write(".e\n")


def read_blif(path):
    """The gates of a mapped network, in order: (kind, {pin: net}, output net)."""
    gates = []
    text = open(path).read().replace("\\\n", " ")
    for line in text.splitlines():
        parts = line.split()
        if parts and parts[0] == ".gate":
            pins = dict(p.split("=", 1) for p in parts[2:])
            out = pins.pop("O")
            gates.append((parts[1], pins, out))
    return gates


def evaluate(gates, value):
    nets = {"x%d" % (i + 1): (value >> (5 - i)) & 1 for i in range(6)}
    for kind, pins, out in gates:
        a = nets.get(pins.get("a"), 0)
        b = nets.get(pins.get("b"), 0)
        nets[out] = {
            "ZERO": 0, "ONE": 1, "BUF": a, "INV": 1 - a, "AND": a & b, "OR": a | b,
            "XOR": a ^ b, "ANDN": a & (1 - b), "XNOR": 1 - (a ^ b), "NAND": 1 - (a & b),
            "NOR": 1 - (a | b), "ORN": a | (1 - b),
        }[kind]
    return sum(nets[f"y{m + 1}"] << (3 - m) for m in range(4))


def gate_cost(gates):
    return sum(1 if kind in ("BUF", "INV", "AND", "OR", "XOR", "ANDN") else 2
               for kind, _, _ in gates if kind != "BUF")


def synthesise(box, workdir, seconds):
    pla = os.path.join(workdir, "s%d.pla" % (box + 1))
    write_pla(box, pla)
    best = None
    for n, flow in enumerate(FLOWS):
        blif = os.path.join(workdir, "s%d_%d.blif" % (box + 1, n))
        script = "read_library gates.genlib; read_pla %s; %s; write_blif %s" % (
            pla, flow.format(seconds=seconds), blif)
        subprocess.run(["berkeley-abc", "-c", script], cwd=workdir, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        gates = read_blif(blif)
        if any(evaluate(gates, v) != output_of(box, v) for v in range(64)):
            continue
        if best is None or gate_cost(gates) < gate_cost(best):
            best = gates
    return best


def emit(box, gates):
    names = {"x%d" % (i + 1): "x[%d]" % i for i in range(6)}
    lines = []
    temp = 0
    for kind, pins, out in gates:
        expression = EXPRESSIONS[kind].format(a=names.get(pins.get("a"), ""),
                                              b=names.get(pins.get("b"), ""))
        if re.fullmatch(r"y[1-4]", out):
            lines.append("    y[%d] = %s;" % (int(out[1]) - 1, expression))
            names[out] = "y[%d]" % (int(out[1]) - 1)
        else:
            name = "t%d" % temp
            temp += 1
            lines.append("    const Lane %s = %s;" % (name, expression))
            names[out] = name
    header = ("// S-box %d: %d gates.\ntemplate <typename Lane>\n"
              "POSCOMM_SBOX_INLINE void DesSBox%d(const Lane* x, Lane* y) {" % (
                  box + 1, gate_cost(gates), box + 1))
    return "\n".join([header] + lines + ["}"])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds-per-try", type=int, default=60)
    parser.add_argument("--output", default=os.path.join(
        os.path.dirname(__file__), "..", "poscomm", "cipher", "des_sbox_circuits.h"))
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as workdir:
        with open(os.path.join(workdir, "gates.genlib"), "w") as f:
            f.write(GATE_LIBRARY)
        with open(os.path.join(workdir, "abc.rc"), "w") as f:
            f.write(ALIASES)
        circuits = [synthesise(box, workdir, args.seconds_per_try) for box in range(8)]
    body = "\n\n".join(emit(box, gates) for box, gates in enumerate(circuits))
    with open(args.output, "w") as f:
        f.write(HEADER_TOP + body + HEADER_BOTTOM)


HEADER_TOP = """\
#ifndef POSCOMM_CIPHER_DES_SBOX_CIRCUITS_H
#define POSCOMM_CIPHER_DES_SBOX_CIRCUITS_H

// The eight DES S-boxes as Boolean circuits over lanes of bits, for the
// bitsliced Triple DES. Generated from the S-box tables by
// scripts/generate-des-sbox-circuits.py; do not edit by hand.
// x[0..5] are the six input bits of one S-box (x[0] the first, the row's high
// bit); y[0..3] receive its four output bits (y[0] the highest). Lane is any
// type with the bitwise operators: a 64-bit word or a vector of words.

#if defined(__GNUC__)
#define POSCOMM_SBOX_INLINE inline __attribute__((always_inline))
#else
#define POSCOMM_SBOX_INLINE inline
#endif

namespace poscomm {
namespace {

"""

HEADER_BOTTOM = """

}  // namespace
}  // namespace poscomm

#endif
"""

if __name__ == "__main__":
    main()
