#!/usr/bin/env python3
"""Maps the two-input DES S-box circuits of poscomm/cipher/des_sbox_circuits.h
onto three-input gates where that saves time and writes poscomm/cipher/des_sbox_ternary_circuits.h,
for the processors that compute any function of three inputs in one
instruction.

Each S-box is taken together with the XORs around it in a round: its six
inputs are a plane of the right half XOR a round-key lane, and each output is
XORed into a plane of the left half. That network of two-input gates is
covered by cones of at most three inputs each (cut enumeration, then the
cover with the fewest cones: area flow, then exact-area recovery, over many
tie-breaking orders); each cone is one three-input gate, written as its truth
table. Before writing, every S-box is checked twice: the two-input circuit
against the S-box table, and the three-input circuit against the two-input
one over all 2^16 values of its sixteen inputs.
Only needed to regenerate the header:
  scripts/generate-des-sbox-ternary-circuits.py [--trials N]
"""
import argparse
import os
import random
import re
import shutil
import subprocess

REPOSITORY = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CIPHER = os.path.join(REPOSITORY, "poscomm", "cipher")
TABLES = os.path.join(CIPHER, "des_tables.h")
CIRCUITS = os.path.join(CIPHER, "des_sbox_circuits.h")
OUTPUT = os.path.join(CIPHER, "des_sbox_ternary_circuits.h")

# Inputs of one S-box's network: r0..r5 (right-half planes), k0..k5 (key
# lanes), l0..l3 (left-half planes).
INPUTS = ["r%d" % i for i in range(6)] + ["k%d" % i for i in range(6)] + \
    ["l%d" % i for i in range(4)]
VARIABLES = len(INPUTS)
ALL = (1 << (1 << VARIABLES)) - 1


def read_s_boxes():
    text = open(TABLES).read()
    body = re.search(r"kSBoxes\[8\]\[4\]\[16\] = \{(.*?)\};", text, re.S).group(1)
    values = [int(n) for n in re.findall(r"\d+", body)]
    assert len(values) == 8 * 4 * 16, TABLES
    return [[values[64 * box + 16 * row:64 * box + 16 * row + 16] for row in range(4)]
            for box in range(8)]


def output_of(s_boxes, box, value):
    row = ((value >> 4) & 2) | (value & 1)
    column = (value >> 1) & 15
    return s_boxes[box][row][column]


def read_circuits():
    """Per S-box: gates [(op, a, b)] over names, and the output names."""
    text = open(CIRCUITS).read()
    complements = [int(n, 16) for n in re.search(
        r"kDesSBoxInputComplements\[8\] = \{(.*?)\};", text, re.S).group(1).split(",")]
    boxes = []
    for body in re.findall(r"void DesSBox\d\(const Lane\* x, Lane\* y\) \{(.*?)\n\}", text, re.S):
        gates, outputs = [], [None] * 4
        for line in body.strip().splitlines():
            line = line.strip()
            m = re.match(r"const Lane (t\d+) = (\S+) (\^|\||&) (~?)(\S+);$", line)
            if m:
                name, a, op, inverted, b = m.groups()
                op = "&~" if op == "&" and inverted else op
                gates.append((name, op, a, b))
                continue
            m = re.match(r"y\[(\d)\] = (t\d+);$", line)
            assert m, line
            outputs[int(m.group(1))] = m.group(2)
        boxes.append((gates, outputs))
    assert len(boxes) == 8
    return complements, boxes


def variable_table(i):
    """The truth table of input i over all 2^16 input values, as an integer."""
    block = ((1 << (1 << i)) - 1) << (1 << i)
    period = 1 << (i + 1)
    table, width = block, period
    while width < (1 << VARIABLES):
        table |= table << width
        width *= 2
    return table


def apply2(op, a, b):
    return {"^": a ^ b, "|": a | b, "&": a & b, "&~": a & ~b & ALL}[op]


def check_two_input(s_boxes, box, complements, gates, outputs):
    """The two-input circuit against the S-box table, over its 64 inputs."""
    for value in range(64):
        nets = {"x[%d]" % i: ((value >> (5 - i)) & 1) ^ ((complements >> i) & 1) for i in range(6)}
        for name, op, a, b in gates:
            nets[name] = apply2(op, nets[a], nets[b]) & 1
        got = sum(nets[o] << (3 - m) for m, o in enumerate(outputs))
        if got != output_of(s_boxes, box, value):
            raise SystemExit("S-box %d: the two-input circuit differs from the table" % (box + 1))


def network(gates, outputs):
    """The round's network around one S-box as nodes: inputs first, then the
    key XORs, the circuit and the output XORs; each gate (op, a, b)."""
    nodes = [None] * VARIABLES
    index = {}
    for i in range(6):
        index["x[%d]" % i] = len(nodes)
        nodes.append(("^", i, 6 + i))
    for name, op, a, b in gates:
        index[name] = len(nodes)
        nodes.append((op, index[a], index[b]))
    roots = []
    for m, o in enumerate(outputs):
        roots.append(len(nodes))
        nodes.append(("^", 12 + m, index[o]))
    return nodes, roots


def tables_of(nodes):
    tables = [variable_table(i) for i in range(VARIABLES)]
    for node in nodes[VARIABLES:]:
        op, a, b = node
        tables.append(apply2(op, tables[a], tables[b]))
    return tables


def enumerate_cuts(nodes):
    cuts = [[frozenset([n])] for n in range(VARIABLES)]
    for n in range(VARIABLES, len(nodes)):
        _, a, b = nodes[n]
        found = set()
        for ca in cuts[a]:
            for cb in cuts[b]:
                c = ca | cb
                if len(c) <= 3:
                    found.add(c)
        # Leave out cuts that another cut of this node contains.
        kept = list(found)
        cuts.append(kept + [frozenset([n])])
    return cuts


# What a gate costs, in the time of a two-input logic instruction: a
# three-input gate issues at about two thirds of their rate (measured on the
# processor of the benchmark report), so a cone whose function one of AND,
# OR, XOR and AND-NOT gives stays a two-input instruction.
TERNARY_COST = 1.5
TWO_INPUT_FORMS = {8: "{a} & {b}", 14: "{a} | {b}", 6: "{a} ^ {b}", 4: "{a} & ~{b}",
                   2: "{b} & ~{a}"}


def two_input_form(tables, leaves, n):
    """The two-input form of node n over its two leaves, or None."""
    if len(leaves) != 2:
        return None
    a, b = sorted(leaves)
    function = 0
    for u in (0, 1):
        for w in (0, 1):
            mask = (tables[a] if u else ~tables[a] & ALL) & (tables[b] if w else ~tables[b] & ALL)
            if mask and tables[n] & mask:
                function |= 1 << (2 * u + w)
    return function if function in TWO_INPUT_FORMS else None


def cover(nodes, roots, cuts, rng, tables):
    """A cover of the roots by cones: node -> chosen cut."""
    costs = {}

    def cost(n, c):
        if (n, c) not in costs:
            costs[n, c] = 1.0 if two_input_form(tables, c, n) is not None else TERNARY_COST
        return costs[n, c]
    fanout = [0] * len(nodes)
    for node in nodes[VARIABLES:]:
        fanout[node[1]] += 1
        fanout[node[2]] += 1
    for r in roots:
        fanout[r] += 1
    flow = [0.0] * len(nodes)
    best = [None] * len(nodes)
    for n in range(VARIABLES, len(nodes)):
        options = [c for c in cuts[n] if c != frozenset([n])]
        rng.shuffle(options)
        scored = [(cost(n, c) + sum(flow[l] / max(1, fanout[l]) for l in c) + rng.random() * 0.3, c)
                  for c in options]
        flow[n], best[n] = min(scored, key=lambda s: s[0])
    choice = {}
    refs = [0] * len(nodes)

    def reference(n):
        """Adds a reference to n; returns the cones that this brings in."""
        if n < VARIABLES:
            return 0
        refs[n] += 1
        if refs[n] > 1:
            return 0
        return cost(n, choice[n]) + sum(reference(l) for l in choice[n])

    def dereference(n):
        if n < VARIABLES:
            return 0
        refs[n] -= 1
        if refs[n] > 0:
            return 0
        return cost(n, choice[n]) + sum(dereference(l) for l in choice[n])

    for n in range(VARIABLES, len(nodes)):
        choice[n] = best[n]
    for r in roots:
        reference(r)
    # Exact-area recovery: each used node takes the cut whose cones, added to
    # what the rest of the cover already has, are fewest.
    for _ in range(4):
        for n in range(len(nodes) - 1, VARIABLES - 1, -1):
            if refs[n] == 0:
                continue
            options = [c for c in cuts[n] if c != frozenset([n])]
            rng.shuffle(options)
            for l in choice[n]:
                dereference(l)
            scored = []
            for c in options:
                added = sum(reference(l) for l in c)
                for l in c:
                    dereference(l)
                scored.append((added, rng.random(), c))
            choice[n] = min(scored, key=lambda s: (s[0], s[1]))[2]
            for l in choice[n]:
                reference(l)
    used = [n for n in range(VARIABLES, len(nodes)) if refs[n] > 0]
    return {n: choice[n] for n in used}, sum(cost(n, choice[n]) for n in used)


def cone_function(tables, leaves, n):
    """The truth table of node n over its (up to three) leaves, bit 4a+2b+c,
    read off the sixteen-input tables at input values where the leaves take
    each combination."""
    imm = 0
    for bit in range(8):
        want = [(bit >> 2) & 1, (bit >> 1) & 1, bit & 1]
        mask = ALL
        for leaf, w in zip(leaves, want):
            mask &= tables[leaf] if w else ~tables[leaf] & ALL
        if mask == 0:
            continue  # a combination that never occurs (repeated leaf)
        value = tables[n] & mask
        assert value in (0, mask), "a cone is not a function of its leaves"
        if value:
            imm |= 1 << bit
    return leaves, imm


def ternary(a, b, c, imm):
    out = 0
    for bit in range(8):
        if (imm >> bit) & 1:
            out |= (a if (bit >> 2) & 1 else ~a & ALL) & (b if (bit >> 1) & 1 else ~b & ALL) & \
                (c if bit & 1 else ~c & ALL)
    return out


def map_box(gates, outputs, trials, seed):
    nodes, roots = network(gates, outputs)
    tables = tables_of(nodes)
    cuts = enumerate_cuts(nodes)
    rng = random.Random(seed)
    best, best_cost = None, None
    for _ in range(trials):
        chosen, chosen_cost = cover(nodes, roots, cuts, rng, tables)
        if best is None or chosen_cost < best_cost:
            best, best_cost = chosen, chosen_cost
    # Emit in dependency order, checking each gate against the network.
    order = sorted(best)
    last_use = {}
    for position, n in enumerate(order):
        for leaf in best[n]:
            last_use[leaf] = position
    for r in roots:
        last_use[r] = len(order)
    lines, names, values = [], {}, {}
    for i, name in enumerate(INPUTS):
        names[i] = "%s[%d]" % ({"r": "x", "k": "k", "l": "y"}[name[0]], int(name[1:]))
        values[i] = tables[i]
    for position, n in enumerate(order):
        names[n] = "t%d" % len(lines)
        form = two_input_form(tables, best[n], n)
        if form is not None:
            a, b = sorted(best[n])
            values[n] = apply_form(form, values[a], values[b])
            lines.append((names[n], None, TWO_INPUT_FORMS[form].format(a=names[a], b=names[b])))
        else:
            leaves, imm = cone_function(tables, arrange(best[n], position, last_use), n)
            values[n] = ternary(values[leaves[0]], values[leaves[1]], values[leaves[2]], imm)
            lines.append((names[n], imm, [names[l] for l in leaves]))
        assert values[n] == tables[n]
    results = [names[r] for r in roots]
    for m, r in enumerate(roots):
        assert values[r] == tables[r]
    return lines, results


def apply_form(form, a, b):
    return {8: a & b, 14: a | b, 6: a ^ b, 4: a & ~b & ALL, 2: b & ~a & ALL}[form]


def arrange(leaves, position, last_use):
    """The order of a gate's leaves. The instruction overwrites its first
    operand, so a value that this gate uses last goes first and needs no copy;
    only the third may come from memory, so an input (a plane or a key lane,
    loaded) goes last; a gate of fewer leaves repeats one."""
    def first_key(leaf):
        return (last_use[leaf] != position, leaf < VARIABLES, -leaf)
    ordered = sorted(leaves, key=first_key)
    first, rest = ordered[0], ordered[1:]
    rest.sort(key=lambda leaf: (leaf < VARIABLES, INPUTS[leaf][0] == "k" if leaf < VARIABLES else 0))
    result = [first] + rest
    while len(result) < 3:
        result.append(result[-1])
    return result


def emit(boxes):
    total = sum(len(lines) for lines, _ in boxes)
    out = []
    out.append("""#ifndef POSCOMM_CIPHER_DES_SBOX_TERNARY_CIRCUITS_H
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
// is bit 4a + 2b + c of the truth table T. %d gates in all, %.1f per S-box,
// round-key and output XORs included, %d of them three-input.

#include "poscomm/cipher/des_sbox_circuits.h"

namespace poscomm {
namespace {
""" % (total, total / 8.0, sum(1 for lines, _ in boxes for line in lines if line[1] is not None)))
    for box, (lines, results) in enumerate(boxes):
        out.append("// S-box %d: %d gates." % (box + 1, len(lines)))
        out.append("template <typename Logic, typename Lane>")
        out.append("POSCOMM_SBOX_INLINE void DesTernarySBox%d(const Lane* x, const Lane* k, Lane* y) {"
                   % (box + 1))
        for name, imm, leaves in lines:
            if imm is None:
                out.append("    const Lane %s = %s;" % (name, leaves))
            else:
                out.append("    const Lane %s = Logic::template Ternary<0x%02x>(%s);" %
                           (name, imm, ", ".join(leaves)))
        for m, r in enumerate(results):
            out.append("    y[%d] = %s;" % (m, r))
        out.append("}")
        out.append("")
    out.append("""}  // namespace
}  // namespace poscomm

#endif""")
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--trials", type=int, default=200)
    args = parser.parse_args()
    s_boxes = read_s_boxes()
    complements, circuits = read_circuits()
    boxes = []
    for box, (gates, outputs) in enumerate(circuits):
        check_two_input(s_boxes, box, complements[box], gates, outputs)
        lines, results = map_box(gates, outputs, args.trials, box + 1)
        three = sum(1 for line in lines if line[1] is not None)
        print("S-box %d: %d two-input gates + 10 XORs -> %d gates, %d of them three-input" %
              (box + 1, len(gates), len(lines), three))
        boxes.append((lines, results))
    open(OUTPUT, "w").write(emit(boxes))
    # The tree's formatting, where the formatter is installed.
    if shutil.which("clang-format"):
        subprocess.run(["clang-format", "-i", OUTPUT], check=True)


if __name__ == "__main__":
    main()
