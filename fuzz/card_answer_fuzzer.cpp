// The card driver's answer path after deciphering: the LRC check over the
// 1056-byte frame, then either the host error answer ("SS" and "TVXERR") or
// ParseAnswer of the transaction kind, into output buffers of exactly the
// callers' minimum sizes. Both readers run on every input, whatever the LRC
// says, so that the fuzzer need not forge a check byte to reach them.
//
// Input: one selector byte (kind, transaction or point code, echo source),
// then the deciphered answer as the driver holds it.

#include <cstring>

#include "fuzz_support.h"
#include "poscomm/card/card.h"
#include "poscomm/framing/host_error_message.h"
#include "poscomm/util/util.h"

using namespace poscomm;
using namespace poscomm_fuzz;

namespace {

constexpr size_t kAnswerBufferSize = 2048;
constexpr int kAnswerCheckSpan = 1056;
constexpr int kKinds[] = {kKindCardTransaction, kKindCardReversal, kKindPointTransaction,
                          kKindPointReversal};
constexpr const char* kCardCodes[] = {"0", "1", "2", "3", "4", "5", "5", "0"};
constexpr const char* kPointCodes[] = {"PNTU", "PNTI", "PNTR", "PNTV",
                                       "PNTU", "PNTI", "PNTR", "PNTV"};

struct Outputs {
    OutputBuffer ApprovedCode{2}, ResponseText{101}, ResponseCode{5}, Authcode{7}, Hostlogkey{19},
        InstNumber{3}, InstAmount{13}, extReply{11}, message1{121}, message2{121}, message3{121},
        message4{121}, Point{10}, PointTL{13}, TPPoint{10}, TPPointTL{13};

    CardTransactionOutputs Pointers() {
        CardTransactionOutputs out;
        out.ApprovedCode = ApprovedCode.Get();
        out.ResponseText = ResponseText.Get();
        out.ResponseCode = ResponseCode.Get();
        out.Authcode = Authcode.Get();
        out.Hostlogkey = Hostlogkey.Get();
        out.InstNumber = InstNumber.Get();
        out.InstAmount = InstAmount.Get();
        out.extReply = extReply.Get();
        out.message1 = message1.Get();
        out.message2 = message2.Get();
        out.message3 = message3.Get();
        out.message4 = message4.Get();
        out.Point = Point.Get();
        out.PointTL = PointTL.Get();
        out.TPPoint = TPPoint.Get();
        out.TPPointTL = TPPointTL.Get();
        return out;
    }
    bool AllHoldText() const {
        const OutputBuffer* all[] = {&ApprovedCode, &ResponseText, &ResponseCode, &Authcode,
                                     &Hostlogkey,   &InstNumber,   &InstAmount,   &extReply,
                                     &message1,     &message2,     &message3,     &message4,
                                     &Point,        &PointTL,      &TPPoint,      &TPPointTL};
        for (const OutputBuffer* b : all)
            if (!b->HoldsText()) return false;
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    UseTestKeys();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Selected input = Select(data, size);
    const int kind = kKinds[input.selector & 3];
    const bool point = kind == kKindPointTransaction || kind == kKindPointReversal;
    const size_t length = input.size < kAnswerBufferSize ? input.size : kAnswerBufferSize;

    // The driver's answer buffer: 2048 bytes, zeros behind what arrived.
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[kAnswerBufferSize]());
    if (length != 0) std::memcpy(buffer.get(), input.data, length);
    CheckLRCToEnd(buffer.get() + 1, kAnswerCheckSpan);

    // The readers get exactly the bytes they are told about.
    const ExactBytes answer(input.data, length);
    char echo[4] = "042";
    if ((input.selector & 0x80) != 0 && length >= 12) std::memcpy(echo, answer.Chars() + 9, 3);

    CardTransactionInputs in;
    in.reqno = echo;
    in.trancode =
        point ? kPointCodes[(input.selector >> 2) & 7] : kCardCodes[(input.selector >> 2) & 7];

    Outputs outputs;
    const CardTransactionOutputs out = outputs.Pointers();
    if (IsHostErrorAnswer(answer.Chars(), static_cast<int>(length))) {
        CHostErrorMessage message;
        const Failure failure = message.Read(answer.Chars(), static_cast<int>(length));
        if (failure.Failed()) {
            Require(failure.code == 301, "error answer failure code");
            CopyBounded(out.ResponseText, failure.text.c_str(), 100);
            CopyBounded(out.ResponseCode, failure.CodeText().c_str(), 4);
        } else {
            for (int i = 0; i < kHostErrorEntries; ++i) {
                Require(std::strlen(message.GetEntryText(i)) <= kHostErrorTextWidth,
                        "error text width");
                Require(std::strlen(message.GetEntryCode(i)) <= kHostErrorCodeWidth,
                        "error code width");
            }
            CopyBounded(out.ResponseText, message.GetEntryText(0), 100);
            CopyBounded(out.ResponseCode, message.GetEntryCode(0), 4);
        }
    }

    CCardTransaction record(kind);
    const int result = record.ParseAnswer(answer.Bytes(), length, in, out);
    Require(result == 100 || result == 181, "ParseAnswer result");
    Require(outputs.AllHoldText(), "an output lost its terminator");
    const char* approved = out.ApprovedCode;
    Require(
        approved[0] == '\0' || (approved[1] == '\0' && std::strchr("012", approved[0]) != nullptr),
        "ApprovedCode is one of 0, 1, 2");
    return 0;
}
