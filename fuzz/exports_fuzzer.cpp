// All fifteen exports with fuzzed caller texts, through the exported entry
// points themselves (their reordering, their added values), into output
// buffers of exactly the minimum sizes. The key text is "1.2.3": it passes
// the address check, so every check of the inputs runs, and then the cipher
// refuses it (105) before anything connects, so no call waits on the
// network whatever the host and port texts say.
//
// Input: one selector byte (which export), then the texts of its inputs in
// order, separated by zero bytes.

#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "poscomm/api/poscomm.h"

using namespace poscomm_fuzz;

namespace {

// Turns each input into a single call of one export and checks two things afterwards: the return
// code and the output buffers. The selector picks a branch in Call, CallerTexts supplies the
// arguments by index, and Outputs creates the result buffers and keeps them until the check. The
// fixed key text is what keeps a call from going on to connect: with a key the cipher accepts, a
// request that passes its checks would go out to the fuzzed host and port.
constexpr char kKey[] = "1.2.3";

// Output buffers of the given sizes, all kept to check afterwards.
class Outputs {
  public:
    // Growing the vector relocates its elements, so pointers handed out earlier in the same call
    // stay good only as long as an OutputBuffer's storage lies outside the object and moves along
    // with it.
    char* Out(size_t size) {
        buffers.emplace_back(size);
        return buffers.back().Get();
    }
    // Covers only the buffers made by Out; those that come from the caller texts through IO and E
    // are not in this list.
    bool AllHoldText() const {
        for (const OutputBuffer& b : buffers)
            if (!b.HoldsText()) return false;
        return true;
    }

  private:
    std::vector<OutputBuffer> buffers;
};

// The index given to T, IO and E is the parameter's zero-based position in the export, so texts at
// the positions of pure outputs or of the key are skipped: in case 0, texts 14 to 16 go unread and
// IO(17, 19) takes text 17. Explicit indexes matter because C++ leaves the evaluation order of
// arguments open; a running counter could pair texts and parameters differently from one compiler
// to the next.
int Call(unsigned which, CallerTexts& t, Outputs& o) {
    auto T = [&t](size_t n) { return t.At(n); };
    // For parameters that the export both reads and writes; size is the room the caller must
    // provide, such as 7 for an authcode or 19 for a host log key.
    auto IO = [&t](size_t n, size_t size) { return t.Writable(n, size); };
    auto E = [&t](size_t n) { return t.Editable(n); };
    // Selector 20 gives 20 % 15 = 5, Qel_CCReversal. A new export changes the divisor too, which
    // sends many saved inputs to a different export.
    switch (which % 15) {
        case 0:
            return Qel_CCTransaction(
                kKey, T(1), T(2), T(3), T(4), T(5), T(6), T(7), T(8), IO(9, 7), T(10), T(11), T(12),
                T(13), o.Out(2), o.Out(101), o.Out(5), IO(17, 19), T(18), T(19), T(20), o.Out(3),
                o.Out(13), T(23), T(24), T(25), T(26), o.Out(10), o.Out(13), o.Out(10), o.Out(13));
        case 1:
            return Qel_CCTransaction_KOI(kKey, T(1), T(2), T(3), T(4), T(5), T(6), T(7), T(8),
                                         IO(9, 7), T(10), T(11), T(12), T(13), T(14), o.Out(2),
                                         o.Out(101), o.Out(5), IO(18, 19), T(19), T(20), T(21),
                                         o.Out(3), o.Out(13), o.Out(121), o.Out(121), o.Out(121),
                                         o.Out(121), o.Out(10), o.Out(13), o.Out(10), o.Out(13));
        case 2:
            return Qel_CCExTransaction(
                kKey, T(1), T(2), T(3), T(4), T(5), T(6), T(7), T(8), T(9), T(10), T(11), IO(12, 7),
                IO(13, 19), T(14), T(15), T(16), T(17), o.Out(2), o.Out(101), o.Out(5), o.Out(3),
                o.Out(13), o.Out(10), o.Out(13), o.Out(10), o.Out(13), T(27), T(28), T(29), T(30));
        case 3:
            return Qel_CCExTransaction_KOI(
                kKey, T(1), T(2), T(3), T(4), T(5), T(6), T(7), T(8), IO(9, 7), T(10), T(11), T(12),
                T(13), T(14), o.Out(2), o.Out(101), o.Out(5), IO(18, 19), T(19), T(20), T(21),
                o.Out(3), o.Out(13), o.Out(11), o.Out(121), o.Out(121), o.Out(121), o.Out(121),
                o.Out(10), o.Out(13), o.Out(10), o.Out(13), T(33), T(34), T(35), T(36), T(37));
        case 4:
            return Qel_CCReturn(kKey, T(1), T(2), T(3), T(4), T(5), IO(6, 7), IO(7, 19), T(8),
                                o.Out(2), o.Out(101), o.Out(5), o.Out(3), o.Out(13), o.Out(10),
                                o.Out(13), o.Out(10), o.Out(13));
        case 5:
            return Qel_CCReversal(kKey, T(1), T(2), T(3), T(4), T(5), E(6), T(7), o.Out(2),
                                  o.Out(101), o.Out(5));
        case 6:
            return Qel_Reversal2(kKey, T(1), T(2), T(3), T(4), T(5), E(6), T(7), o.Out(2),
                                 o.Out(101), o.Out(5));
        case 7:
            return Qel_PointTransaction(kKey, T(1), T(2), T(3), T(4), T(5), T(6), T(7), T(8), T(9),
                                        T(10), o.Out(2), o.Out(101), o.Out(5), IO(14, 19), T(15),
                                        o.Out(10), o.Out(13), o.Out(10), o.Out(13));
        case 8:
            return Qel_PointReturn(kKey, T(1), T(2), T(3), T(4), T(5), E(6), T(7), T(8), o.Out(2),
                                   o.Out(101), o.Out(5), o.Out(10), o.Out(13), o.Out(10),
                                   o.Out(13));
        case 9:
            return Qel_PointReversal(kKey, T(1), T(2), T(3), T(4), T(5), T(6), T(7), o.Out(2),
                                     o.Out(101), o.Out(5), E(11), o.Out(10), o.Out(13));
        case 10:
            return Qel_Reversal3(kKey, T(1), T(2), T(3), T(4), T(5), T(6), T(7), o.Out(2),
                                 o.Out(101), o.Out(5), E(11), o.Out(10), o.Out(13));
        // This export takes neither the key nor an output buffer and must return 0. The shared
        // check on results would reject 0, so the branch checks it here and reports 105 instead.
        case 11: {
            const int r = Qel_Return(T(0), T(1), T(2), T(3), T(4), T(5), T(6), T(7), T(8), T(9),
                                     T(10), T(11), T(12), T(13), T(14), T(15));
            Require(r == 0, "Qel_Return returns 0");
            return 105;
        }
        // From here on the key is the second parameter, so text 0 is used and text 1 is skipped.
        case 12:
            return Qel_VFTTransaction_KOI(T(0), kKey, T(2), T(3), T(4), T(5), T(6), T(7), T(8),
                                          T(9), T(10), T(11), T(12), IO(13, 3), T(14), T(15),
                                          IO(16, 19), IO(17, 7), o.Out(2), o.Out(3), o.Out(13),
                                          o.Out(10), o.Out(13), o.Out(10), o.Out(13), o.Out(13),
                                          o.Out(7), o.Out(5), o.Out(5), o.Out(2046));
        case 13:
            return Qel_VFTTransaction(T(0), kKey, T(2), T(3), T(4), T(5), T(6), T(7), T(8), T(9),
                                      T(10), T(11), T(12), IO(13, 3), T(14), IO(15, 19), IO(16, 7),
                                      o.Out(2), o.Out(3), o.Out(13), o.Out(10), o.Out(13),
                                      o.Out(10), o.Out(13), o.Out(13), o.Out(7), o.Out(5), o.Out(5),
                                      o.Out(2046));
        // Reached only for remainder 14.
        default:
            return Qel_KOIInquiryTransaction(T(0), kKey, T(2), T(3), T(4), T(5), o.Out(2), o.Out(4),
                                             o.Out(121), o.Out(121), o.Out(121), o.Out(121),
                                             o.Out(121), o.Out(121), o.Out(121), o.Out(121),
                                             o.Out(121), o.Out(121), o.Out(5), o.Out(2046));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    UseTestKeys();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Selected input = Select(data, size);
    CallerTexts texts(input.data, input.size);
    // Made anew for each input, so that the final check sees only this call's buffers; like the
    // texts, it has to outlive Call.
    Outputs outputs;
    // 131 to 188 are the input checks, 401 a request that could not be laid out, 105 the refused
    // key. A 113, no host reached, is left out on purpose: it would mean that the call had tried
    // to connect.
    const int result = Call(input.selector, texts, outputs);
    // Every check may refuse; past them the cipher refuses the key text.
    Require(result == 105 || result == 401 || (result >= 131 && result <= 188),
            "an export ends before the network");
    // Applies whatever the code was, so calls refused early are held to it as well.
    Require(outputs.AllHoldText(), "an output lost its terminator");
    return 0;
}
