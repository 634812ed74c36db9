// The VFT transaction: by its kind a VFT sale, its reversal, the operation
// "66", or a VFT plan inquiry.
#include <cstddef>
#include <cstring>

#include "poscomm/api/inquiry_exchange.h"
#include "poscomm/api/inquiry_flows.h"
#include "poscomm/cipher/cipher.h"
#include "poscomm/inquiry/vft_inquiry_request.h"
#include "poscomm/inquiry/vft_inquiry_response.h"
#include "poscomm/inquiry/vft_sale_request.h"
#include "poscomm/inquiry/vft_sale_response.h"
#include "poscomm/util/response_code_token.h"
#include "poscomm/util/util.h"

namespace poscomm {
namespace {

constexpr int kWholeTextLimit = 2045;  // ResponseText holds 2046 bytes

// vftkind: the VFT transaction code it selects; 3 is the inquiry.
struct VFTKind {
    long kind;
    const char* transactionCode;
};
constexpr VFTKind kKinds[] = {
    {0, "54"},  // sale
    {1, "75"},  // reversal
    {2, "66"},  // the third operation
    {3, ""},    // inquiry, with its own request
};
constexpr long kInquiryKind = 3;

// A request check or an unreadable answer ends a sale: its whole text goes
// to ResponseText, and no response code.
int Refused(const Failure& failure, const VFTTransactionArgs& a) {
    WriteOutput(a.ResponseText, failure.text.c_str(), kWholeTextLimit);
    return failure.code;
}

int Sale(const VFTTransactionArgs& a, const char* transactionCode, const ExchangeTiming& timing,
         const CallTrace& trace, InquiryContext& context) {
    WriteOutput(a.ApprovedCode, "0", 1);
    char transSeqNo[16];
    MakeTransSeqNo(transSeqNo);

    const CVFTSaleRequest request(a.mid, a.tid, transSeqNo, transactionCode, a.ccno, a.expdate,
                                  a.cvc, a.extField, a.instnumber, a.vftcode, a.amount,
                                  a.CurrencyCode, a.orderid, a.koicode, a.hostlogkey, a.authcode);
    if (request.GetFailure().Failed()) return Refused(request.GetFailure(), a);
    // Written where it is sent from; the frame is far shorter than 1056 bytes.
    const int length = request.WriteFrame(context.buffers.request, kCipherFrameSize);
    if (!ExchangeForOwnAnswer(context, a, length, timing, trace)) return context.result;

    const CVFTSaleResponse answer(context.Answer(), context.AnswerLength());
    if (answer.GetFailure().Failed()) return Refused(answer.GetFailure(), a);
    const CVFTSaleResponse::Fields& f = answer.GetFields();
    if (answer.IsApproved()) {
        WriteOutput(a.ApprovedCode, "1", 1);
        WriteField(a.hostlogkey, f.hostlogkey);
        WriteField(a.authcode, f.authcode);
        WriteField(a.InstNumber, f.InstNumber);
        WriteField(a.InstAmount, f.InstAmount);
        WriteField(a.Point, f.Point);
        WriteField(a.PointTL, f.PointTL);
        WriteField(a.TPPoint, f.TPPoint);
        WriteField(a.TPPointTL, f.TPPointTL);
        WriteField(a.VFTAmount, f.VFTAmount);
        WriteField(a.VFTRate, f.VFTRate);
        WriteField(a.VFTDayCount, f.VFTDayCount);
    } else {
        WriteField(a.ResponseText, f.ResponseText);
        if (f.ResponseText[0] != '\0' && a.ResponseCode != nullptr) {
            FirstNumericToken(f.ResponseText, a.ResponseCode);
        }
    }
    return QEL_RESULT_EXCHANGE_COMPLETED;
}

int Inquiry(const VFTTransactionArgs& a, const ExchangeTiming& timing, const CallTrace& trace,
            InquiryContext& context) {
    WriteOutput(a.ApprovedCode, "0", 1);
    char transSeqNo[16];
    MakeTransSeqNo(transSeqNo);

    CVFTInquiryRequest request(a.mid, a.tid, transSeqNo, a.ccno, a.instnumber, a.vftcode, a.amount);
    // A failed check is its code alone: the inquiry gives no text for it.
    if (request.GetFailure().Failed()) return request.GetFailure().code;
    // Written where it is sent from; 69 bytes always fit.
    const int length = request.WriteFrame(context.buffers.request, kCipherFrameSize);
    if (!ExchangeForOwnAnswer(context, a, length, timing, trace)) return context.result;

    // The plan, or the refusal text, read here; each goes to the caller's
    // buffer as a text with its terminator. The granted instalment count goes
    // back in instnumber.
    CVFTInquiryResponse::Fields read{};
    const CVFTInquiryResponse answer(context.AnswerLength(), context.Answer(), read.Places());
    if (answer.GetFailure().Failed()) return answer.GetFailure().code;
    if (answer.IsApproved()) {
        WriteOutput(a.ApprovedCode, "1", 1);
        WriteField(a.InstAmount, read.InstAmount);
        WriteField(a.instnumber, read.InstNumber);
        WriteField(a.VFTAmount, read.VFTAmount);
        WriteField(a.VFTDayCount, read.VFTDayCount);
        WriteField(a.VFTRate, read.VFTRate);
    } else {
        WriteField(a.ResponseText, read.ResponseText);
        if (a.ResponseCode != nullptr) FirstNumericToken(read.ResponseText, a.ResponseCode);
    }
    return QEL_RESULT_EXCHANGE_COMPLETED;
}

}  // namespace

int RunVFTTransaction(const VFTTransactionArgs& a, const ExchangeTiming& timing,
                      const CallTrace& trace) noexcept {
    try {
        const long kind = TextToInt(a.vftkind);
        const VFTKind* selected = nullptr;
        for (const VFTKind& k : kKinds) {
            if (k.kind == kind) selected = &k;
        }
        if (selected == nullptr) return QEL_RESULT_INVALID_VFTKIND;
        InquiryContext context;
        if (kind != kInquiryKind) return Sale(a, selected->transactionCode, timing, trace, context);

        const int result = Inquiry(a, timing, trace, context);
        // The instalment count goes back to the caller also when the inquiry failed.
        if (a.InstNumber != nullptr) CopyBounded(a.InstNumber, a.instnumber, 2);
        return result;
    } catch (...) {
        return QEL_RESULT_ANSWER_NOT_PARSED;  // out of memory: nothing else throws
    }
}

}  // namespace poscomm
