// Searches for a small circuit of two-input gates computing one DES S-box,
// for scripts/generate-des-sbox-circuits.py (which builds and runs it).
//
// Every two-input Boolean function counts as one gate: whichever inputs a
// gate takes complemented, one of AND, OR, XOR and AND-NOT gives either the
// function or its complement, and the generator settles those polarities when
// it writes the circuit. A function is therefore "available" when a node
// computes it or its complement.
//
// The search builds the four outputs one after another, reusing what earlier
// outputs built. A target is a truth table over the 64 input values together
// with the values that matter (the care set). It is met by a node already
// built, by one new gate over two nodes, or it is split:
// - on an input s: first a function g that meets the target where s is 0,
//   then h meeting target ^ g where s is 1; target = g ^ (s & h);
// - by a node a that the target lies within: target = a & g, where g only
//   matters inside a (and the complements of all of these);
// - by a node a whose XOR with the target one new gate gives.
// The splits are tried to a few levels by building and undoing, beyond that
// greedily, in random order; many runs keep the smallest circuit.
//
// Usage: des_sbox_search BOX SECONDS SEED [DEPTH]   (BOX from 1; DEPTH, the
// levels of splits tried by building and undoing, 2 unless given)
// Prints "gates N", then one line per gate "g A B OP" (OP the function's
// truth table over (A, B): bit 2 * a + b), then "y M NODE" per output; nodes
// 0-5 are the inputs x[0..5].

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "poscomm/cipher/des_tables.h"

namespace {

using poscomm::des_tables::kSBoxes;

using Table = uint64_t;  // bit v: the value for input value v (x[0] its top bit)

struct Node {
    int a, b;
    int op;  // truth table over (a, b): bit 2 * a + b
    Table table;
};

Table Apply(int op, Table a, Table b) {
    Table out = 0;
    if (op & 1) out |= ~a & ~b;
    if (op & 2) out |= ~a & b;
    if (op & 4) out |= a & ~b;
    if (op & 8) out |= a & b;
    return out;
}

// The gate kinds up to complement of the result: AND with any input
// polarities, and XOR.
const int kOps[] = {8, 4, 2, 1, 6};

// The op of (a ^ ca) & (b ^ cb).
int AndOp(bool ca, bool cb) {
    return 1 << (2 * (ca ? 0 : 1) + (cb ? 0 : 1));
}

bool Meets(Table t, Table f, Table care) {
    return ((t ^ f) & care) == 0 || ((~t ^ f) & care) == 0;
}

class Search {
  public:
    Search(int box, uint64_t seed, int depth) : random(seed), depth(depth) {
        for (int i = 0; i < 6; ++i) {
            Table t = 0;
            for (int v = 0; v < 64; ++v)
                if ((v >> (5 - i)) & 1) t |= Table(1) << v;
            inputs[i] = t;
            nodes.push_back({-1, -1, 0, t});
        }
        for (int m = 0; m < 4; ++m) {
            Table t = 0;
            for (int v = 0; v < 64; ++v) {
                const int row = ((v >> 4) & 2) | (v & 1);
                const int column = (v >> 1) & 15;
                if ((kSBoxes[box][row][column] >> (3 - m)) & 1) t |= Table(1) << v;
            }
            outputs[m] = t;
        }
    }

    // Builds all four outputs in the given order; returns the gate count.
    int Run(const int* order) {
        for (int k = 0; k < 4; ++k) {
            const int m = order[k];
            outputNode[m] = Build(outputs[m], ~Table(0), depth);
        }
        return static_cast<int>(nodes.size()) - 6;
    }

    void Print() const {
        std::printf("gates %d\n", static_cast<int>(nodes.size()) - 6);
        for (size_t n = 6; n < nodes.size(); ++n)
            std::printf("g %d %d %d\n", nodes[n].a, nodes[n].b, nodes[n].op);
        for (int m = 0; m < 4; ++m) std::printf("y %d %d\n", m, outputNode[m]);
    }

  private:
    int Find(Table f, Table care) const {
        for (int n = static_cast<int>(nodes.size()) - 1; n >= 0; --n)
            if (Meets(nodes[n].table, f, care)) return n;
        return -1;
    }

    // A new gate over two nodes that meets the target, added; or -1.
    // An AND of two nodes (in either polarity) can only meet a target that
    // both contain, so only those are paired; an XOR may pair any two.
    int FindPair(Table f, Table care) {
        const int count = static_cast<int>(nodes.size());
        for (int polarity = 0; polarity < 2; ++polarity) {
            const Table target = (polarity ? ~f : f) & care;
            within.clear();
            for (int i = count - 1; i >= 0; --i) {
                const Table t = nodes[i].table;
                if ((target & ~t) == 0) within.push_back({i, false});
                if ((target & t) == 0) within.push_back({i, true});
            }
            for (size_t p = 0; p < within.size(); ++p) {
                const Table a = within[p].complement ? ~nodes[within[p].node].table
                                                     : nodes[within[p].node].table;
                for (size_t q = p + 1; q < within.size(); ++q) {
                    if (within[q].node == within[p].node) continue;
                    const Table b = within[q].complement ? ~nodes[within[q].node].table
                                                         : nodes[within[q].node].table;
                    if ((a & b & care) == target)
                        return Add(within[p].node, within[q].node,
                                   AndOp(within[p].complement, within[q].complement));
                }
            }
        }
        for (int i = count - 1; i >= 0; --i) {
            const Table a = nodes[i].table ^ f;
            for (int j = i - 1; j >= 0; --j) {
                const Table d = (a ^ nodes[j].table) & care;
                if (d == 0 || d == care) return Add(i, j, 6);
            }
        }
        return -1;
    }

    struct Literal {
        int node;
        bool complement;
    };
    std::vector<Literal> within;

    int Add(int a, int b, int op) {
        nodes.push_back({a, b, op, Apply(op, nodes[a].table, nodes[b].table)});
        return static_cast<int>(nodes.size()) - 1;
    }

    // f as seen through node n's table: n meets f on care directly or
    // complemented; returns the table that equals f there.
    Table Oriented(int n, Table f, Table care) const {
        const Table t = nodes[n].table;
        return ((t ^ f) & care) == 0 ? t : ~t;
    }

    struct Option {
        int kind;  // 0: split on input s; 1: within node a; 2: XOR with node a
        int node;
        bool complement;
    };

    // Builds the target by the option, one level of trial below.
    int BuildBy(const Option& o, Table f, Table care, int level) {
        if (o.kind == 0) {
            const Table s = o.complement ? ~inputs[o.node] : inputs[o.node];
            const int g = Build(f, care & ~s, level);
            const Table gt = Oriented(g, f, care & ~s);
            const Table ht = f ^ gt;
            const int h = Build(ht, care & s, level);
            const bool hc = Oriented(h, ht, care & s) != nodes[h].table;
            const int sh = Add(o.node, h, AndOp(o.complement, hc));
            return Add(g, sh, 6);
        }
        const Table a = o.complement ? ~nodes[o.node].table : nodes[o.node].table;
        if (o.kind == 1) {
            // f (or ~f) lies within a on care: f = a & g where g matters inside a.
            const Table ff = ((f & care & ~a) == 0) ? f : ~f;
            const int g = Build(ff, care & a, level);
            const bool gc = Oriented(g, ff, care & a) != nodes[g].table;
            return Add(o.node, g, AndOp(o.complement, gc));
        }
        const int g = Build(f ^ a, care, level);
        return Add(o.node, g, 6);
    }

    int Build(Table f, Table care, int level) {
        if (care == 0) return 0;
        int n = Find(f, care);
        if (n >= 0) return n;
        n = FindPair(f, care);
        if (n >= 0) return n;

        std::vector<Option> options;
        for (int i = 0; i < 6; ++i) {
            if ((care & inputs[i]) == 0 || (care & ~inputs[i]) == 0) continue;
            options.push_back({0, i, false});
            options.push_back({0, i, true});
        }
        const int count = static_cast<int>(nodes.size());
        for (int a = 0; a < count; ++a) {
            const Table t = nodes[a].table;
            for (int c = 0; c < 2; ++c) {
                const Table at = c ? ~t : t;
                if ((at & care) == care) continue;  // no smaller care set
                if ((f & care & ~at) == 0 || (~f & care & ~at) == 0)
                    options.push_back({1, a, c != 0});
            }
        }
        std::shuffle(options.begin(), options.end(), random);

        // XOR with a node, taken at once when a single gate then finishes it.
        for (int a = count - 1; a >= 0; --a) {
            const size_t mark = nodes.size();
            const Table ft = f ^ nodes[a].table;
            int g = Find(ft, care);
            if (g < 0) g = FindPair(ft, care);
            if (g >= 0) return Add(a, g, 6);
            nodes.resize(mark);
        }

        if (level <= 0) {
            // Greedy: the first split whose halves look cheapest.
            int best = -1, bestScore = 1 << 30;
            for (size_t k = 0; k < options.size(); ++k) {
                const Option& o = options[k];
                int score;
                if (o.kind == 0) {
                    const Table s = o.complement ? ~inputs[o.node] : inputs[o.node];
                    score = 2 + Quick(f, care & ~s) + 1;
                } else {
                    const Table a = o.complement ? ~nodes[o.node].table : nodes[o.node].table;
                    score = 1 + Quick(f, care & a);
                }
                if (score < bestScore) {
                    bestScore = score;
                    best = static_cast<int>(k);
                }
            }
            return BuildBy(options[best], f, care, 0);
        }

        const size_t mark = nodes.size();
        std::vector<Node> bestTail;
        int bestCost = 1 << 30;
        int bestNode = -1;
        for (const Option& o : options) {
            const int made = BuildBy(o, f, care, level - 1);
            const int cost = static_cast<int>(nodes.size() - mark);
            if (cost < bestCost) {
                bestCost = cost;
                bestNode = made;
                bestTail.assign(nodes.begin() + mark, nodes.end());
            }
            nodes.resize(mark);
        }
        nodes.insert(nodes.end(), bestTail.begin(), bestTail.end());
        return bestNode;
    }

    // 0 when a node meets the target, 1 when one gate does, else 3.
    int Quick(Table f, Table care) {
        if (care == 0 || Find(f, care) >= 0) return 0;
        const size_t mark = nodes.size();
        const int n = FindPair(f, care);
        nodes.resize(mark);
        return n >= 0 ? 1 : 3;
    }

    std::mt19937_64 random;
    int depth;
    Table inputs[6];
    Table outputs[4];
    int outputNode[4] = {0, 0, 0, 0};
    std::vector<Node> nodes;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: des_sbox_search BOX SECONDS SEED [DEPTH]\n");
        return 2;
    }
    const int box = std::atoi(argv[1]) - 1;
    const double seconds = std::atof(argv[2]);
    const uint64_t seed = std::strtoull(argv[3], nullptr, 10);
    const int depth = argc > 4 ? std::atoi(argv[4]) : 2;
    const auto start = std::chrono::steady_clock::now();
    std::mt19937_64 random(seed);
    int bestGates = 1 << 30;
    Search* best = nullptr;
    int runs = 0;
    do {
        int order[4] = {0, 1, 2, 3};
        std::shuffle(order, order + 4, random);
        Search* search = new Search(box, random(), depth);
        const int gates = search->Run(order);
        ++runs;
        if (gates < bestGates) {
            bestGates = gates;
            delete best;
            best = search;
            std::fprintf(stderr, "run %d: %d gates\n", runs, gates);
        } else {
            delete search;
        }
    } while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() <
             seconds);
    best->Print();
    delete best;
    return 0;
}
