// The VFT transaction: by its kind a VFT sale, its reversal, the operation
// "66", or a VFT plan inquiry.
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

constexpr int kCompleted = kInquiryCompleted;
constexpr int kKindUnknown = QEL_RESULT_INVALID_VFTKIND;
constexpr int kAnswerNotParsed = kInquiryNotParsed;
constexpr int kTextLimit = kInquiryHostTextLimit;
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

int Sale(const VFTTransactionArgs& a, const char* transactionCode, const ExchangeTiming& timing,
         const CallTrace& trace, InquiryContext& context) {
    WriteOutput(a.ApprovedCode, "0", 1);
    char transSeqNo[16];
    MakeTransSeqNo(transSeqNo);

    const CVFTSaleRequest request(a.mid, a.tid, transSeqNo, transactionCode, a.ccno, a.expdate,
                                  a.cvc, a.extField, a.instnumber, a.vftcode, a.amount,
                                  a.CurrencyCode, a.orderid, a.koicode, a.hostlogkey, a.authcode);
    // Written where it is sent from; the frame is far shorter than 1056 bytes.
    const int length = request.WriteFrame(context.buffers.request, kCipherFrameSize);
    if (!ExchangeForOwnAnswer(context, a, length, timing, trace)) return context.result;

    const CVFTSaleResponse answer(context.Answer(), context.AnswerLength());
    const CVFTSaleResponse::Fields& f = answer.GetFields();
    if (answer.IsApproved()) {
        WriteOutput(a.ApprovedCode, "1", 1);
        const struct {
            char* out;
            const char* value;
            int width;
        } copies[] = {
            {a.hostlogkey, f.hostlogkey, 18},
            {a.authcode, f.authcode, 6},
            {a.InstNumber, f.InstNumber, 2},
            {a.InstAmount, f.InstAmount, 12},
            {a.Point, f.Point, 8},
            {a.PointTL, f.PointTL, 12},
            {a.TPPoint, f.TPPoint, 8},
            {a.TPPointTL, f.TPPointTL, 12},
            {a.VFTAmount, f.VFTAmount, 12},
            {a.VFTRate, f.VFTRate, 6},
            {a.VFTDayCount, f.VFTDayCount, 4},
        };
        for (const auto& copy : copies) WriteOutput(copy.out, copy.value, copy.width);
    } else {
        WriteOutput(a.ResponseText, f.ResponseText, kTextLimit);
        if (f.ResponseText[0] != '\0' && a.ResponseCode != nullptr) {
            FirstNumericToken(f.ResponseText, a.ResponseCode);
        }
    }
    return kCompleted;
}

int RunSale(const VFTTransactionArgs& a, const char* transactionCode, const ExchangeTiming& timing,
            const CallTrace& trace) {
    InquiryContext context;
    try {
        return Sale(a, transactionCode, timing, trace, context);
    } catch (const CPacketFormaterException& failure) {
        // The whole text, and no response code.
        WriteOutput(a.ResponseText, failure.GetText().c_str(), kWholeTextLimit);
        return failure.GetCode();
    }
}

int Inquiry(const VFTTransactionArgs& a, const ExchangeTiming& timing, const CallTrace& trace,
            InquiryContext& context) {
    WriteOutput(a.ApprovedCode, "0", 1);
    char transSeqNo[16];
    MakeTransSeqNo(transSeqNo);

    CVFTInquiryRequest request(a.mid, a.tid, transSeqNo, a.ccno, a.instnumber, a.vftcode, a.amount);
    // A failed check is its code alone: the inquiry gives no text for it.
    if (request.GetErrorCode() != 0) return request.GetErrorCode();
    // Written where it is sent from; 69 bytes always fit.
    const int length = request.WriteFrame(context.buffers.request, kCipherFrameSize);
    if (!ExchangeForOwnAnswer(context, a, length, timing, trace)) return context.result;

    const CVFTInquiryResponse answer(context.AnswerLength(), context.Answer());
    if (answer.GetErrorCode() != 0) return answer.GetErrorCode();
    if (answer.IsApproved()) {
        char field[121];
        WriteOutput(a.InstAmount, answer.GetInstAmount(field), 12);
        WriteOutput(a.instnumber, answer.GetInstNumber(field), 2);
        WriteOutput(a.VFTAmount, answer.GetVFTAmount(field), 12);
        WriteOutput(a.VFTDayCount, answer.GetVFTDayCount(field), 4);
        WriteOutput(a.VFTRate, answer.GetVFTRate(field), 6);
        WriteOutput(a.ApprovedCode, "1", 1);
    } else {
        char text[121];
        answer.GetResponseText(text);
        WriteOutput(a.ResponseText, text, kTextLimit);
        if (a.ResponseCode != nullptr) FirstNumericToken(text, a.ResponseCode);
    }
    return kCompleted;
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
        if (selected == nullptr) return kKindUnknown;
        if (kind != kInquiryKind) return RunSale(a, selected->transactionCode, timing, trace);

        InquiryContext context;
        const int result = Inquiry(a, timing, trace, context);
        // The instalment count goes back to the caller also when the inquiry failed.
        if (a.InstNumber != nullptr) CopyBounded(a.InstNumber, a.instnumber, 2);
        return result;
    } catch (...) {
        return kAnswerNotParsed;  // nothing else is expected to throw
    }
}

}  // namespace poscomm
