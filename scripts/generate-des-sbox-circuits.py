#!/usr/bin/env python3
"""Derives the Boolean circuits of the eight DES S-boxes for the bitsliced
Triple DES and writes poscomm/cipher/des_sbox_circuits.h.

The search itself is scripts/des_sbox_search.cpp (built here with the
system's C++ compiler, nothing else needed): for each S-box it looks for a
small network of two-input gates, many seeded runs side by side for a time
budget, and the smallest network is kept. Every two-input function counts as
one gate there; this script then settles the polarities so that each gate is
one of AND, OR, XOR and AND-NOT (x & ~y), the forms that are one instruction
on the SIMD paths:
- a gate whose inputs arrive complemented computes a function of them that
  one of those forms gives directly or complemented, and the complement is
  passed on to the gates it feeds;
- an input may be taken complemented at no cost, since the kernels add the
  round key to every S-box input and a complemented key bit gives the
  complemented input: the header names those inputs, and the round-key lanes
  carry the complement;
- only an output left complemented costs a NOT; the input complements are
  chosen to leave as few as possible.
Only needed to regenerate the header:
  scripts/generate-des-sbox-circuits.py [--seconds N] [--jobs N]
This script checks every circuit against its table before writing it; the
cipher tests check the header's known answers.
"""
import argparse
import os
import re
import subprocess
import tempfile

REPOSITORY = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TABLES = os.path.join(REPOSITORY, "poscomm", "cipher", "des_tables.h")


def read_s_boxes():
    """The S-boxes [box][row][column] from the library's table of them."""
    text = open(TABLES).read()
    body = re.search(r"kSBoxes\[8\]\[4\]\[16\] = \{(.*?)\};", text, re.S).group(1)
    values = [int(n) for n in re.findall(r"\d+", body)]
    assert len(values) == 8 * 4 * 16, TABLES
    return [[values[64 * box + 16 * row:64 * box + 16 * row + 16] for row in range(4)]
            for box in range(8)]


S_BOXES = read_s_boxes()


def output_of(box, value):
    """The 4-bit output of S-box `box` for the six input bits `value` (bit 1 highest)."""
    row = ((value >> 4) & 2) | (value & 1)
    column = (value >> 1) & 15
    return S_BOXES[box][row][column]


def build_search(workdir):
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "des_sbox_search.cpp")
    program = os.path.join(workdir, "des_sbox_search")
    compiler = os.environ.get("CXX", "c++")
    subprocess.run([compiler, "-O2", "-std=c++17", "-I", REPOSITORY, "-o", program, source],
                   check=True)
    return program


def parse(text):
    """Gates [(a, b, op)] and output nodes [y1..y4] of one search's answer."""
    gates, outputs = [], [0] * 4
    for line in text.splitlines():
        parts = line.split()
        if parts and parts[0] == "g":
            gates.append(tuple(int(p) for p in parts[1:4]))
        elif parts and parts[0] == "y":
            outputs[int(parts[1])] = int(parts[2])
    return prune(gates, outputs)


def prune(gates, outputs):
    """The network without gates that no output depends on, renumbered."""
    live = set(outputs)
    for n in range(len(gates) + 5, 5, -1):
        if n in live:
            live.update(gates[n - 6][:2])
    number = {i: i for i in range(6)}
    kept = []
    for n, (a, b, op) in enumerate(gates, start=6):
        if n in live:
            number[n] = 6 + len(kept)
            kept.append((number[a], number[b], op))
    return kept, [number[n] for n in outputs]


# One-instruction forms over the values (u, w) that a gate receives, as truth
# tables with bit 2 * u + w.
FORMS = {8: "{a} & {b}", 4: "{a} & ~{b}", 2: "{b} & ~{a}", 14: "{a} | {b}", 6: "{a} ^ {b}"}


def settle(box, gates, outputs, input_complements):
    """For each gate its form and whether it yields its function complemented;
    for each output whether it needs a NOT."""
    complemented = [(input_complements >> i) & 1 for i in range(6)]
    forms = []
    for a, b, op in gates:
        pa, pb = complemented[a], complemented[b]
        seen = 0  # the gate's function of the values it receives
        for u in (0, 1):
            for w in (0, 1):
                if (op >> (2 * (u ^ pa) + (w ^ pb))) & 1:
                    seen |= 1 << (2 * u + w)
        if seen in FORMS:
            forms.append(seen)
            complemented.append(0)
        else:
            forms.append(15 ^ seen)
            complemented.append(1)
    inverted = logical_inversions(gates, outputs, box)
    return forms, complemented, [complemented[n] ^ inverted[m] for m, n in enumerate(outputs)]


def logical_inversions(gates, outputs, box):
    """Whether each output node computes the complement of its output bit (the
    search takes a node or its complement alike)."""
    tables = [sum(((v >> (5 - i)) & 1) << v for v in range(64)) for i in range(6)]
    for a, b, op in gates:
        tables.append(sum(((op >> (2 * ((tables[a] >> v) & 1) + ((tables[b] >> v) & 1))) & 1) << v
                          for v in range(64)))
    wanted = [sum(((output_of(box, v) >> (3 - m)) & 1) << v for v in range(64)) for m in range(4)]
    return [0 if tables[n] == wanted[m] else 1 for m, n in enumerate(outputs)]


def evaluate(box, gates, forms, outputs, input_complements, value):
    """The S-box output that the written circuit gives for `value`."""
    nets = [((value >> (5 - i)) & 1) ^ ((input_complements >> i) & 1) for i in range(6)]
    for (a, b, _), form in zip(gates, forms):
        nets.append((form >> (2 * nets[a] + nets[b])) & 1)
    _, _, nots = settle(box, gates, outputs, input_complements)
    return sum((nets[n] ^ nots[m]) << (3 - m) for m, n in enumerate(outputs))


def finish(box, gates, outputs):
    """The best input complements for this network, checked against the table."""
    best = None
    for mask in range(64):
        forms, _, nots = settle(box, gates, outputs, mask)
        key = (sum(nots), bin(mask).count("1"))
        if best is None or key < best[0]:
            best = (key, mask, forms)
    _, mask, forms = best
    for value in range(64):
        if evaluate(box, gates, forms, outputs, mask, value) != output_of(box, value):
            raise SystemExit("S-box %d: the circuit differs from the table" % (box + 1))
    return mask, forms


def cost(box, gates, outputs):
    return len(gates) + min(sum(settle(box, gates, outputs, mask)[2]) for mask in range(64))


def synthesise(program, box, seconds, jobs):
    # Half the runs try splits two levels deep, half three.
    runs = [subprocess.Popen([program, str(box + 1), str(seconds), str(seed), str(2 + seed % 2)],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            for seed in range(1, jobs + 1)]
    best = None
    for run in runs:
        gates, outputs = parse(run.communicate()[0])
        if run.returncode == 0 and (best is None or cost(box, gates, outputs) < cost(box, *best)):
            best = (gates, outputs)
    return best


def emission_order(gates, outputs):
    """The gates output by output, each one's inputs first and the deeper of
    two inputs before the other, so that few values are live at once and the
    compiler keeps more of them in registers."""
    height = [0] * 6
    for a, b, _ in gates:
        height.append(1 + max(height[a], height[b]))
    order, seen = [], set(range(6))

    def visit(n):
        if n in seen:
            return
        seen.add(n)
        a, b, _ = gates[n - 6]
        for d in sorted((a, b), key=lambda d: -height[d]):
            visit(d)
        order.append(n)

    for n in outputs:
        visit(n)
    return order


def emit(box, gates, outputs, mask, forms):
    names = {i: "x[%d]" % i for i in range(6)}
    _, complemented, nots = settle(box, gates, outputs, mask)
    lines = []
    for n in emission_order(gates, outputs):
        a, b, _ = gates[n - 6]
        names[n] = "t%d" % len(lines)
        lines.append("    const Lane %s = %s;" % (
            names[n], FORMS[forms[n - 6]].format(a=names[a], b=names[b])))
    for m, n in enumerate(outputs):
        lines.append("    y[%d] = %s%s;" % (m, "~" if nots[m] else "", names[n]))
    header = ("// S-box %d: %d gates.\ntemplate <typename Lane>\n"
              "POSCOMM_SBOX_INLINE void DesSBox%d(const Lane* x, Lane* y) {" % (
                  box + 1, len(gates) + sum(nots), box + 1))
    return "\n".join([header] + lines + ["}"])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=int, default=60, help="search time per S-box")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1,
                        help="seeded searches run side by side for each S-box")
    parser.add_argument("--output", default=os.path.join(
        os.path.dirname(__file__), "..", "poscomm", "cipher", "des_sbox_circuits.h"))
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as workdir:
        program = build_search(workdir)
        circuits = [synthesise(program, box, args.seconds, args.jobs) for box in range(8)]
    bodies, masks = [], []
    for box, (gates, outputs) in enumerate(circuits):
        mask, forms = finish(box, gates, outputs)
        masks.append(mask)
        bodies.append(emit(box, gates, outputs, mask, forms))
    complements = ("// The inputs that each circuit takes complemented, bit i for x[i]; the\n"
                   "// round-key lanes carry these complements.\n"
                   "constexpr unsigned char kDesSBoxInputComplements[8] = {%s};\n\n" %
                   ", ".join("0x%02x" % m for m in masks))
    with open(args.output, "w") as f:
        f.write(HEADER_TOP + complements + "\n\n".join(bodies) + HEADER_BOTTOM)


HEADER_TOP = """\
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

"""

HEADER_BOTTOM = """

}  // namespace
}  // namespace poscomm

#endif
"""

if __name__ == "__main__":
    main()
