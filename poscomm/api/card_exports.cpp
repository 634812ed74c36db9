// The card and loyalty-point exports: each puts its parameters into the
// driver's argument set, adds its fixed values and runs the driver with the
// configured waits. Qel_Reversal2 and Qel_Reversal3 are second names of
// Qel_CCReversal and Qel_PointReversal (an alias here, the .def on Windows).
#include <cstdio>

#include "poscomm/api/call_trace_lines.h"
#include "poscomm/api/card_transaction_driver.h"
#include "poscomm/api/library_settings.h"
#include "poscomm/api/poscomm.h"
#include "poscomm/api/version_text.h"
#include "poscomm/util/util.h"

namespace {

using poscomm::CardTransactionInputs;
using poscomm::CardTransactionOutputs;

// Has static storage because TerminalInputs and CardInputs return structs of pointers: the text
// must still exist when the driver reads it, long after those helpers have returned.
constexpr char kEmpty[] = "";

// The terminal's settings, which every card and point export takes first;
// every input the export does not carry goes to the driver as the empty text.
CardTransactionInputs TerminalInputs(const char* ownip, const char* hostip, const char* port,
                                     const char* mid, const char* tid) {
    CardTransactionInputs in;
    // Setting these first lets an export assign just the inputs it takes. An input added to the
    // struct belongs in this chain too, or the exports that do not carry it would no longer pass
    // the empty text for it.
    in.ccno = in.expdate = in.extField = in.amount = in.authcode = in.trancode = in.cvc =
        in.instnumber = in.orderid = in.hostlogkey = in.reqno = in.multpoint = in.extpoint =
            in.CurrencyCode = in.koicode = kEmpty;
    in.ownip = ownip;
    in.hostip = hostip;
    in.port = port;
    in.mid = mid;
    in.tid = tid;
    in.versionText = poscomm::VersionText();
    return in;
}

// The inputs of a card transaction (kind 2), in the order in which
// Qel_CCTransaction_KOI takes them.
CardTransactionInputs CardInputs(const char* ownip, const char* hostip, const char* port,
                                 const char* mid, const char* tid, const char* ccno,
                                 const char* expdate, const char* amount, const char* CurrencyCode,
                                 const char* authcode, const char* trancode, const char* cvc,
                                 const char* instnumber, const char* orderid, const char* koicode,
                                 const char* hostlogkey, const char* reqno, const char* multpoint,
                                 const char* extpoint) {
    // extField is not among the parameters here, so it stays the empty text from TerminalInputs
    // unless the export sets it afterwards, as Qel_CCExTransaction does. The parameters are all
    // const char*, so two swapped arguments at a call still compile; the order has to be checked
    // by eye against this signature.
    CardTransactionInputs in = TerminalInputs(ownip, hostip, port, mid, tid);
    in.ccno = ccno;
    in.expdate = expdate;
    in.amount = amount;
    in.CurrencyCode = CurrencyCode;
    in.authcode = authcode;
    in.trancode = trancode;
    in.cvc = cvc;
    in.instnumber = instnumber;
    in.orderid = orderid;
    in.koicode = koicode;
    in.hostlogkey = hostlogkey;
    in.reqno = reqno;
    in.multpoint = multpoint;
    in.extpoint = extpoint;
    return in;
}

// The three texts every answer may fill.
CardTransactionOutputs AnswerTexts(char* ApprovedCode, char* ResponseText, char* ResponseCode) {
    // The outputs of every export that runs the driver start from this set. The struct holds the
    // caller's own buffers, so what the driver writes through it lands directly in the caller's
    // memory.
    CardTransactionOutputs out;
    out.ApprovedCode = ApprovedCode;
    out.ResponseText = ResponseText;
    out.ResponseCode = ResponseCode;
    return out;
}

// The point figures of an answer; a point reversal's answer has no TP figures.
CardTransactionOutputs WithPoints(CardTransactionOutputs out, char* Point, char* PointTL,
                                  char* TPPoint, char* TPPointTL) {
    // out is a copy that is changed and returned, which lets the helpers nest, as in
    // WithPoints(AnswerTexts(...), ...). Only the pointers are copied; they still lead to the
    // caller's buffers.
    out.Point = Point;
    out.PointTL = PointTL;
    out.TPPoint = TPPoint;
    out.TPPointTL = TPPointTL;
    return out;
}

// The outputs of a card transaction's answer; authcode and hostlogkey are
// the caller's in/out buffers.
CardTransactionOutputs CardOutputs(char* ApprovedCode, char* ResponseText, char* ResponseCode,
                                   char* authcode, char* hostlogkey, char* InstNumber,
                                   char* InstAmount, char* Point, char* PointTL, char* TPPoint,
                                   char* TPPointTL) {
    CardTransactionOutputs out = WithPoints(AnswerTexts(ApprovedCode, ResponseText, ResponseCode),
                                            Point, PointTL, TPPoint, TPPointTL);
    // The card exports pass these same two buffers to CardInputs as well, so input and output
    // share memory: once the driver writes an answer here, the text the caller sent is gone. The
    // driver must be done with the input text before it stores the answer.
    out.Authcode = authcode;
    out.Hostlogkey = hostlogkey;
    out.InstNumber = InstNumber;
    out.InstAmount = InstAmount;
    return out;
}

// The optional blocks of a campaign export's answer (extReply may be null).
CardTransactionOutputs WithCampaignBlocks(CardTransactionOutputs out, char* extReply,
                                          char* message1, char* message2, char* message3,
                                          char* message4) {
    // The blocks are kept out of CardOutputs because only the KOI card exports have buffers for
    // them; the other card exports stop at CardOutputs.
    out.extReply = extReply;
    out.message1 = message1;
    out.message2 = message2;
    out.message3 = message3;
    out.message4 = message4;
    return out;
}

// Runs the driver with the configured waits; the trace, when configured,
// names the export.
int Run(const char* exportName, const CardTransactionInputs& in, const CardTransactionOutputs& out,
        int kind) {
    // Declared before the trace so that it outlives it: the trace is built on the character
    // pointer of settings.tracePath, and locals are destroyed in reverse order.
    const poscomm::LibrarySettings& settings = poscomm::GetLibrarySettings();
    const poscomm::CallTrace trace(settings.tracePath.c_str(), exportName);
    // Comes before the driver runs, so the start line is already handed to the trace while the
    // driver may still be waiting for the host.
    poscomm::TraceCardCall(trace, in, kind);
    const int result = poscomm::RunCardTransaction(in, out, kind, settings.timing, trace);
    // Has to follow the driver, since it reads ApprovedCode and ResponseCode from the caller's
    // buffers. The result then goes back to the caller unchanged; tracing has no influence on it.
    poscomm::TraceResult(trace, result, out.ApprovedCode, out.ResponseCode);
    return result;
}

}  // namespace

extern "C" {

// The one export here that hands the driver a caller's extReply buffer. The five unnamed
// parameters at the end are accepted and ignored; they are part of the signature that callers are
// built against, so they have to stay.
QEL_EXPORT int QEL_CALL Qel_CCExTransaction_KOI(
    const char* ownip, const char* hostip, const char* port, const char* mid, const char* tid,
    const char* ccno, const char* expdate, const char* amount, const char* CurrencyCode,
    char* authcode, const char* trancode, const char* cvc, const char* instnumber,
    const char* orderid, const char* koicode, char* ApprovedCode, char* ResponseText,
    char* ResponseCode, char* hostlogkey, const char* reqno, const char* multpoint,
    const char* extpoint, char* InstNumber, char* InstAmount, char* extReply, char* message1,
    char* message2, char* message3, char* message4, char* Point, char* PointTL, char* TPPoint,
    char* TPPointTL, const char*, const char*, const char*, const char*, const char*) {
    // authcode and hostlogkey go into both in and out: the caller's texts are read from them, and
    // the answer's values may replace those texts. Their buffers must therefore be writable and
    // large enough for the answer, not just for the text sent.
    const CardTransactionInputs in = CardInputs(
        ownip, hostip, port, mid, tid, ccno, expdate, amount, CurrencyCode, authcode, trancode, cvc,
        instnumber, orderid, koicode, hostlogkey, reqno, multpoint, extpoint);
    const CardTransactionOutputs out = WithCampaignBlocks(
        CardOutputs(ApprovedCode, ResponseText, ResponseCode, authcode, hostlogkey, InstNumber,
                    InstAmount, Point, PointTL, TPPoint, TPPointTL),
        extReply, message1, message2, message3, message4);
    return Run("Qel_CCExTransaction_KOI", in, out, poscomm::kKindCardTransaction);
}

// Qel_CCTransaction and Qel_CCTransaction_KOI are Qel_CCExTransaction_KOI
// with fewer outputs: no extReply, and for the first no koicode and no
// campaign blocks either; each names itself in the trace.
QEL_EXPORT int QEL_CALL Qel_CCTransaction(
    const char* ownip, const char* hostip, const char* port, const char* mid, const char* tid,
    const char* ccno, const char* expdate, const char* amount, const char* CurrencyCode,
    char* authcode, const char* trancode, const char* cvc, const char* instnumber,
    const char* orderid, char* ApprovedCode, char* ResponseText, char* ResponseCode,
    char* hostlogkey, const char* reqno, const char* multpoint, const char* extpoint,
    char* InstNumber, char* InstAmount, const char*, const char*, const char*, const char*,
    char* Point, char* PointTL, char* TPPoint, char* TPPointTL) {
    // The empty text stands in the koicode position, between orderid and hostlogkey. The four
    // unnamed parameters between InstAmount and Point, where Qel_CCTransaction_KOI takes message1
    // to message4, are neither read nor written.
    const CardTransactionInputs in = CardInputs(
        ownip, hostip, port, mid, tid, ccno, expdate, amount, CurrencyCode, authcode, trancode, cvc,
        instnumber, orderid, kEmpty, hostlogkey, reqno, multpoint, extpoint);
    const CardTransactionOutputs out =
        CardOutputs(ApprovedCode, ResponseText, ResponseCode, authcode, hostlogkey, InstNumber,
                    InstAmount, Point, PointTL, TPPoint, TPPointTL);
    return Run("Qel_CCTransaction", in, out, poscomm::kKindCardTransaction);
}

// trancode decides which transaction this is. The automation class uses the export for three of
// its methods: DoAuthTran passes "0", DoSaleTran "5" and DoCaptTran "1". For a capture it has no
// ccno argument and gives hostlogkey and authcode instead.
QEL_EXPORT int QEL_CALL Qel_CCTransaction_KOI(
    const char* ownip, const char* hostip, const char* port, const char* mid, const char* tid,
    const char* ccno, const char* expdate, const char* amount, const char* CurrencyCode,
    char* authcode, const char* trancode, const char* cvc, const char* instnumber,
    const char* orderid, const char* koicode, char* ApprovedCode, char* ResponseText,
    char* ResponseCode, char* hostlogkey, const char* reqno, const char* multpoint,
    const char* extpoint, char* InstNumber, char* InstAmount, char* message1, char* message2,
    char* message3, char* message4, char* Point, char* PointTL, char* TPPoint, char* TPPointTL) {
    const CardTransactionInputs in = CardInputs(
        ownip, hostip, port, mid, tid, ccno, expdate, amount, CurrencyCode, authcode, trancode, cvc,
        instnumber, orderid, koicode, hostlogkey, reqno, multpoint, extpoint);
    // The null is extReply, for which this export has no parameter; the four message buffers
    // follow it.
    const CardTransactionOutputs out = WithCampaignBlocks(
        CardOutputs(ApprovedCode, ResponseText, ResponseCode, authcode, hostlogkey, InstNumber,
                    InstAmount, Point, PointTL, TPPoint, TPPointTL),
        nullptr, message1, message2, message3, message4);
    return Run("Qel_CCTransaction_KOI", in, out, poscomm::kKindCardTransaction);
}

// The parameter order differs from the other card exports: trancode comes before ccno, cvc before
// amount, and hostlogkey right after authcode. CardInputs takes them in its own order, so the call
// below rearranges them by name. The last four parameters are ignored.
QEL_EXPORT int QEL_CALL Qel_CCExTransaction(
    const char* ownip, const char* hostip, const char* port, const char* mid, const char* tid,
    const char* trancode, const char* ccno, const char* expdate, const char* extField,
    const char* cvc, const char* amount, const char* CurrencyCode, char* authcode, char* hostlogkey,
    const char* instnumber, const char* orderid, const char* multpoint, const char* extpoint,
    char* ApprovedCode, char* ResponseText, char* ResponseCode, char* InstNumber, char* InstAmount,
    char* Point, char* PointTL, char* TPPoint, char* TPPointTL, const char*, const char*,
    const char*, const char*) {
    // This export draws its own sequence number, 000 to 999.
    char reqno[8];
    // Zero padding keeps the text at three digits: 7 becomes "007". With the terminator that takes
    // four of the eight bytes. The buffer is local, and in keeps a pointer to it, which holds
    // because Run returns before this function does. The number is not handed back to the caller.
    std::snprintf(reqno, sizeof reqno, "%03d", poscomm::RandomNumber(3));
    CardTransactionInputs in = CardInputs(ownip, hostip, port, mid, tid, ccno, expdate, amount,
                                          CurrencyCode, authcode, trancode, cvc, instnumber,
                                          orderid, kEmpty, hostlogkey, reqno, multpoint, extpoint);
    // Has to be set after CardInputs, which leaves it empty; this is why in is not const here,
    // unlike in the other card transactions.
    in.extField = extField;
    const CardTransactionOutputs out =
        CardOutputs(ApprovedCode, ResponseText, ResponseCode, authcode, hostlogkey, InstNumber,
                    InstAmount, Point, PointTL, TPPoint, TPPointTL);
    return Run("Qel_CCExTransaction", in, out, poscomm::kKindCardTransaction);
}

QEL_EXPORT int QEL_CALL Qel_CCReturn(const char* ownip, const char* hostip, const char* port,
                                     const char* mid, const char* tid, const char* reqno,
                                     char* authcode, char* hostlogkey, const char* amount,
                                     char* ApprovedCode, char* ResponseText, char* ResponseCode,
                                     char* InstNumber, char* InstAmount, char* Point, char* PointTL,
                                     char* TPPoint, char* TPPointTL) {
    // A return names the earlier transaction by hostlogkey and authcode, so ccno, expdate, cvc,
    // orderid and koicode are empty. The fixed texts are, by position, "YT" for CurrencyCode, "2"
    // for trancode, "00" for instnumber, "00" for multpoint and "000000" for extpoint. The "2" is
    // also what the automation class's DoReturnTran passes, though that method goes through
    // Qel_CCTransaction and gives its own currency.
    const CardTransactionInputs in =
        CardInputs(ownip, hostip, port, mid, tid, kEmpty, kEmpty, amount, "YT", authcode, "2",
                   kEmpty, "00", kEmpty, kEmpty, hostlogkey, reqno, "00", "000000");
    const CardTransactionOutputs out =
        CardOutputs(ApprovedCode, ResponseText, ResponseCode, authcode, hostlogkey, InstNumber,
                    InstAmount, Point, PointTL, TPPoint, TPPointTL);
    return Run("Qel_CCReturn", in, out, poscomm::kKindCardTransaction);
}

QEL_EXPORT int QEL_CALL Qel_CCReversal(const char* ownip, const char* hostip, const char* port,
                                       const char* mid, const char* tid, const char* reqno,
                                       char* hostlogkey, const char* trancode, char* ApprovedCode,
                                       char* ResponseText, char* ResponseCode) {
    // Built from TerminalInputs rather than CardInputs because a reversal carries so little: card,
    // amount and authcode all stay empty, and hostlogkey alone points to the transaction being
    // reversed.
    CardTransactionInputs in = TerminalInputs(ownip, hostip, port, mid, tid);
    in.reqno = reqno;
    // The one buffer goes in twice, as the text to read and as referenceBuffer. Unlike the
    // transactions, the reversal does not pass it as Hostlogkey in the outputs, which here hold
    // just the three answer texts.
    in.hostlogkey = in.referenceBuffer = hostlogkey;
    in.trancode = trancode;
    // The kind has to agree with the code in trancode: "1" belongs to a capture when the kind is a
    // card transaction, but to the reversal of a capture here.
    return Run("Qel_CCReversal", in, AnswerTexts(ApprovedCode, ResponseText, ResponseCode),
               poscomm::kKindCardReversal);
}

QEL_EXPORT int QEL_CALL Qel_PointTransaction(
    const char* ownip, const char* hostip, const char* port, const char* mid, const char* tid,
    const char* pointtype, const char* ccno, const char* expdate, const char* amount,
    const char* CurrencyCode, const char* orderid, char* ApprovedCode, char* ResponseText,
    char* ResponseCode, char* hostlogkey, const char* reqno, char* Point, char* PointTL,
    char* TPPoint, char* TPPointTL) {
    CardTransactionInputs in = TerminalInputs(ownip, hostip, port, mid, tid);
    // The point type travels in the trancode field, and kKindPointTransaction tells the driver to
    // take it as such. DoPointUsageTran passes "PNTU" and DoPointInquiryTran "PNTI".
    in.trancode = pointtype;
    in.ccno = ccno;
    in.expdate = expdate;
    in.amount = amount;
    in.CurrencyCode = CurrencyCode;
    in.orderid = orderid;
    in.hostlogkey = hostlogkey;
    in.reqno = reqno;
    // There is no authcode parameter, so the input stays empty and no Authcode buffer is given to
    // the driver.
    CardTransactionOutputs out = WithPoints(AnswerTexts(ApprovedCode, ResponseText, ResponseCode),
                                            Point, PointTL, TPPoint, TPPointTL);
    out.Hostlogkey = hostlogkey;  // a point usage's own key comes back in it
    return Run("Qel_PointTransaction", in, out, poscomm::kKindPointTransaction);
}

QEL_EXPORT int QEL_CALL Qel_PointReturn(const char* ownip, const char* hostip, const char* port,
                                        const char* mid, const char* tid, const char* reqno,
                                        char* hostlogkey, const char* amount,
                                        const char* CurrencyCode, char* ApprovedCode,
                                        char* ResponseText, char* ResponseCode, char* Point,
                                        char* PointTL, char* TPPoint, char* TPPointTL) {
    CardTransactionInputs in = TerminalInputs(ownip, hostip, port, mid, tid);
    // The type is fixed, so the caller cannot turn this export into a usage or an inquiry. It runs
    // as a point transaction, not as a reversal, and its start line reads "point transaction,
    // pointtype PNTR". No card is passed; hostlogkey stands for the earlier transaction.
    in.trancode = "PNTR";
    in.reqno = reqno;
    in.hostlogkey = hostlogkey;
    in.amount = amount;
    // The currency comes from the caller here, whereas Qel_CCReturn fixes it.
    in.CurrencyCode = CurrencyCode;
    CardTransactionOutputs out = WithPoints(AnswerTexts(ApprovedCode, ResponseText, ResponseCode),
                                            Point, PointTL, TPPoint, TPPointTL);
    out.Hostlogkey = hostlogkey;  // an approved return clears it
    return Run("Qel_PointReturn", in, out, poscomm::kKindPointTransaction);
}

// The unnamed parameter after reqno is ignored but holds its place: without it, the later
// arguments of existing callers would shift by one. hostlogkey comes after the answer texts in the
// list although it is also an input.
QEL_EXPORT int QEL_CALL Qel_PointReversal(const char* ownip, const char* hostip, const char* port,
                                          const char* mid, const char* tid, const char* pointtype,
                                          const char* reqno, const char*, char* ApprovedCode,
                                          char* ResponseText, char* ResponseCode, char* hostlogkey,
                                          char* Point, char* PointTL) {
    CardTransactionInputs in = TerminalInputs(ownip, hostip, port, mid, tid);
    in.trancode = pointtype;
    in.reqno = reqno;
    // Handled as in Qel_CCReversal: the same buffer is both the input text and referenceBuffer,
    // and the outputs get no Hostlogkey.
    in.hostlogkey = in.referenceBuffer = hostlogkey;
    // The two nulls take the places of TPPoint and TPPointTL, so the driver has to accept null for
    // both. Leaving them to WithPoints keeps one helper for all the point exports.
    return Run("Qel_PointReversal", in,
               WithPoints(AnswerTexts(ApprovedCode, ResponseText, ResponseCode), Point, PointTL,
                          nullptr, nullptr),
               poscomm::kKindPointReversal);
}

// Runs no exchange: the sixteen arguments are ignored, no buffer is written, no trace is opened,
// and the return value is 0 whatever is passed.
QEL_EXPORT int QEL_CALL Qel_Return(const char*, const char*, const char*, const char*, const char*,
                                   const char*, const char*, const char*, const char*, const char*,
                                   const char*, const char*, const char*, const char*, const char*,
                                   const char*) {
    return 0;
}

#ifndef _WIN32
// One body, two names; on Windows poscomm.def gives the second name.
QEL_EXPORT int QEL_CALL Qel_Reversal2(const char* ownip, const char* hostip, const char* port,
                                      const char* mid, const char* tid, const char* reqno,
                                      char* hostlogkey, const char* trancode, char* ApprovedCode,
                                      char* ResponseText, char* ResponseCode)
    __attribute__((alias("Qel_CCReversal")));
// ignored8 is the unnamed eighth parameter of Qel_PointReversal. An alias is a second symbol for
// the same code, so both signatures must stay identical, and the target must be defined in this
// same source file under the unmangled name that extern "C" gives it. The body passes a fixed name
// to Run, so a call through this name is traced as Qel_PointReversal.
QEL_EXPORT int QEL_CALL Qel_Reversal3(const char* ownip, const char* hostip, const char* port,
                                      const char* mid, const char* tid, const char* pointtype,
                                      const char* reqno, const char* ignored8, char* ApprovedCode,
                                      char* ResponseText, char* ResponseCode, char* hostlogkey,
                                      char* Point, char* PointTL)
    __attribute__((alias("Qel_PointReversal")));
#endif

}  // extern "C"
