// The card and loyalty-point exports: each puts its parameters into the
// driver's argument set, adds its fixed values and runs the driver with the
// product's waits. Qel_Reversal2 and Qel_Reversal3 are second names of
// Qel_CCReversal and Qel_PointReversal (an alias here, the .def on Windows).
#include <cstdio>

#include "poscomm/api/card_transaction_driver.h"
#include "poscomm/api/poscomm.h"
#include "poscomm/api/version_text.h"
#include "poscomm/util/util.h"

namespace {

using poscomm::CardTransactionInputs;
using poscomm::CardTransactionOutputs;

constexpr char kEmpty[] = "";

// Every input the export does not carry goes to the driver as the empty text.
CardTransactionInputs EmptyInputs() {
    CardTransactionInputs in;
    in.ownip = in.hostip = in.port = in.mid = in.tid = in.ccno = in.expdate = in.extField =
        in.amount = in.authcode = in.trancode = in.cvc = in.instnumber = in.orderid =
            in.hostlogkey = in.reqno = in.multpoint = in.extpoint = in.CurrencyCode =
                in.koicode = kEmpty;
    in.versionText = poscomm::VersionText();
    return in;
}

int Run(const CardTransactionInputs& in, const CardTransactionOutputs& out, int kind) {
    return poscomm::RunCardTransaction(in, out, kind, poscomm::ExchangeTiming{});
}

// The inputs that Qel_CCTransaction, Qel_CCTransaction_KOI and
// Qel_CCExTransaction_KOI share, in their order.
CardTransactionInputs CardInputs(const char* ownip, const char* hostip, const char* port,
                                 const char* mid, const char* tid, const char* ccno,
                                 const char* expdate, const char* amount,
                                 const char* CurrencyCode, const char* authcode,
                                 const char* trancode, const char* cvc, const char* instnumber,
                                 const char* orderid, const char* koicode,
                                 const char* hostlogkey, const char* reqno,
                                 const char* multpoint, const char* extpoint) {
    CardTransactionInputs in = EmptyInputs();
    in.ownip = ownip;
    in.hostip = hostip;
    in.port = port;
    in.mid = mid;
    in.tid = tid;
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

CardTransactionOutputs CardOutputs(char* ApprovedCode, char* ResponseText, char* ResponseCode,
                                   char* authcode, char* hostlogkey, char* InstNumber,
                                   char* InstAmount, char* Point, char* PointTL, char* TPPoint,
                                   char* TPPointTL) {
    CardTransactionOutputs out;
    out.ApprovedCode = ApprovedCode;
    out.ResponseText = ResponseText;
    out.ResponseCode = ResponseCode;
    out.Authcode = authcode;
    out.Hostlogkey = hostlogkey;
    out.InstNumber = InstNumber;
    out.InstAmount = InstAmount;
    out.Point = Point;
    out.PointTL = PointTL;
    out.TPPoint = TPPoint;
    out.TPPointTL = TPPointTL;
    return out;
}

}  // namespace

extern "C" {

QEL_EXPORT int QEL_CALL Qel_CCTransaction(
    const char* ownip, const char* hostip, const char* port, const char* mid, const char* tid,
    const char* ccno, const char* expdate, const char* amount, const char* CurrencyCode,
    char* authcode, const char* trancode, const char* cvc, const char* instnumber,
    const char* orderid, char* ApprovedCode, char* ResponseText, char* ResponseCode,
    char* hostlogkey, const char* reqno, const char* multpoint, const char* extpoint,
    char* InstNumber, char* InstAmount, const char*, const char*, const char*, const char*,
    char* Point, char* PointTL, char* TPPoint, char* TPPointTL) {
    const CardTransactionInputs in =
        CardInputs(ownip, hostip, port, mid, tid, ccno, expdate, amount, CurrencyCode, authcode,
                   trancode, cvc, instnumber, orderid, kEmpty, hostlogkey, reqno, multpoint,
                   extpoint);
    const CardTransactionOutputs out =
        CardOutputs(ApprovedCode, ResponseText, ResponseCode, authcode, hostlogkey, InstNumber,
                    InstAmount, Point, PointTL, TPPoint, TPPointTL);
    return Run(in, out, poscomm::kKindCardTransaction);
}

QEL_EXPORT int QEL_CALL Qel_CCTransaction_KOI(
    const char* ownip, const char* hostip, const char* port, const char* mid, const char* tid,
    const char* ccno, const char* expdate, const char* amount, const char* CurrencyCode,
    char* authcode, const char* trancode, const char* cvc, const char* instnumber,
    const char* orderid, const char* koicode, char* ApprovedCode, char* ResponseText,
    char* ResponseCode, char* hostlogkey, const char* reqno, const char* multpoint,
    const char* extpoint, char* InstNumber, char* InstAmount, char* message1, char* message2,
    char* message3, char* message4, char* Point, char* PointTL, char* TPPoint, char* TPPointTL) {
    const CardTransactionInputs in =
        CardInputs(ownip, hostip, port, mid, tid, ccno, expdate, amount, CurrencyCode, authcode,
                   trancode, cvc, instnumber, orderid, koicode, hostlogkey, reqno, multpoint,
                   extpoint);
    CardTransactionOutputs out =
        CardOutputs(ApprovedCode, ResponseText, ResponseCode, authcode, hostlogkey, InstNumber,
                    InstAmount, Point, PointTL, TPPoint, TPPointTL);
    out.message1 = message1;
    out.message2 = message2;
    out.message3 = message3;
    out.message4 = message4;
    return Run(in, out, poscomm::kKindCardTransaction);
}

QEL_EXPORT int QEL_CALL Qel_CCExTransaction(
    const char* ownip, const char* hostip, const char* port, const char* mid, const char* tid,
    const char* trancode, const char* ccno, const char* expdate, const char* extField,
    const char* cvc, const char* amount, const char* CurrencyCode, char* authcode,
    char* hostlogkey, const char* instnumber, const char* orderid, const char* multpoint,
    const char* extpoint, char* ApprovedCode, char* ResponseText, char* ResponseCode,
    char* InstNumber, char* InstAmount, char* Point, char* PointTL, char* TPPoint,
    char* TPPointTL, const char*, const char*, const char*, const char*) {
    // This export draws its own sequence number, 000 to 999.
    char reqno[8];
    std::snprintf(reqno, sizeof reqno, "%03d", poscomm::RandomNumber(3));
    CardTransactionInputs in =
        CardInputs(ownip, hostip, port, mid, tid, ccno, expdate, amount, CurrencyCode, authcode,
                   trancode, cvc, instnumber, orderid, kEmpty, hostlogkey, reqno, multpoint,
                   extpoint);
    in.extField = extField;
    const CardTransactionOutputs out =
        CardOutputs(ApprovedCode, ResponseText, ResponseCode, authcode, hostlogkey, InstNumber,
                    InstAmount, Point, PointTL, TPPoint, TPPointTL);
    return Run(in, out, poscomm::kKindCardTransaction);
}

QEL_EXPORT int QEL_CALL Qel_CCExTransaction_KOI(
    const char* ownip, const char* hostip, const char* port, const char* mid, const char* tid,
    const char* ccno, const char* expdate, const char* amount, const char* CurrencyCode,
    char* authcode, const char* trancode, const char* cvc, const char* instnumber,
    const char* orderid, const char* koicode, char* ApprovedCode, char* ResponseText,
    char* ResponseCode, char* hostlogkey, const char* reqno, const char* multpoint,
    const char* extpoint, char* InstNumber, char* InstAmount, char* extReply, char* message1,
    char* message2, char* message3, char* message4, char* Point, char* PointTL, char* TPPoint,
    char* TPPointTL, const char*, const char*, const char*, const char*, const char*) {
    const CardTransactionInputs in =
        CardInputs(ownip, hostip, port, mid, tid, ccno, expdate, amount, CurrencyCode, authcode,
                   trancode, cvc, instnumber, orderid, koicode, hostlogkey, reqno, multpoint,
                   extpoint);
    CardTransactionOutputs out =
        CardOutputs(ApprovedCode, ResponseText, ResponseCode, authcode, hostlogkey, InstNumber,
                    InstAmount, Point, PointTL, TPPoint, TPPointTL);
    out.extReply = extReply;
    out.message1 = message1;
    out.message2 = message2;
    out.message3 = message3;
    out.message4 = message4;
    return Run(in, out, poscomm::kKindCardTransaction);
}

QEL_EXPORT int QEL_CALL Qel_CCReturn(
    const char* ownip, const char* hostip, const char* port, const char* mid, const char* tid,
    const char* reqno, char* authcode, char* hostlogkey, const char* amount, char* ApprovedCode,
    char* ResponseText, char* ResponseCode, char* InstNumber, char* InstAmount, char* Point,
    char* PointTL, char* TPPoint, char* TPPointTL) {
    const CardTransactionInputs in =
        CardInputs(ownip, hostip, port, mid, tid, kEmpty, kEmpty, amount, "YT", authcode, "2",
                   kEmpty, "00", kEmpty, kEmpty, hostlogkey, reqno, "00", "000000");
    const CardTransactionOutputs out =
        CardOutputs(ApprovedCode, ResponseText, ResponseCode, authcode, hostlogkey, InstNumber,
                    InstAmount, Point, PointTL, TPPoint, TPPointTL);
    return Run(in, out, poscomm::kKindCardTransaction);
}

QEL_EXPORT int QEL_CALL Qel_CCReversal(
    const char* ownip, const char* hostip, const char* port, const char* mid, const char* tid,
    const char* reqno, const char* hostlogkey, const char* trancode, char* ApprovedCode,
    char* ResponseText, char* ResponseCode) {
    CardTransactionInputs in = EmptyInputs();
    in.ownip = ownip;
    in.hostip = hostip;
    in.port = port;
    in.mid = mid;
    in.tid = tid;
    in.reqno = reqno;
    in.hostlogkey = hostlogkey;
    in.trancode = trancode;
    CardTransactionOutputs out;
    out.ApprovedCode = ApprovedCode;
    out.ResponseText = ResponseText;
    out.ResponseCode = ResponseCode;
    return Run(in, out, poscomm::kKindCardReversal);
}

QEL_EXPORT int QEL_CALL Qel_PointTransaction(
    const char* ownip, const char* hostip, const char* port, const char* mid, const char* tid,
    const char* pointtype, const char* ccno, const char* expdate, const char* amount,
    const char* CurrencyCode, const char* orderid, char* ApprovedCode, char* ResponseText,
    char* ResponseCode, char* hostlogkey, const char* reqno, char* Point, char* PointTL,
    char* TPPoint, char* TPPointTL) {
    CardTransactionInputs in = EmptyInputs();
    in.ownip = ownip;
    in.hostip = hostip;
    in.port = port;
    in.mid = mid;
    in.tid = tid;
    in.trancode = pointtype;
    in.ccno = ccno;
    in.expdate = expdate;
    in.amount = amount;
    in.CurrencyCode = CurrencyCode;
    in.orderid = orderid;
    in.hostlogkey = hostlogkey;
    in.reqno = reqno;
    const CardTransactionOutputs out =
        CardOutputs(ApprovedCode, ResponseText, ResponseCode, nullptr, hostlogkey, nullptr,
                    nullptr, Point, PointTL, TPPoint, TPPointTL);
    return Run(in, out, poscomm::kKindPointTransaction);
}

QEL_EXPORT int QEL_CALL Qel_PointReturn(
    const char* ownip, const char* hostip, const char* port, const char* mid, const char* tid,
    const char* reqno, const char* hostlogkey, const char* amount, const char* CurrencyCode,
    char* ApprovedCode, char* ResponseText, char* ResponseCode, char* Point, char* PointTL,
    char* TPPoint, char* TPPointTL) {
    CardTransactionInputs in = EmptyInputs();
    in.ownip = ownip;
    in.hostip = hostip;
    in.port = port;
    in.mid = mid;
    in.tid = tid;
    in.trancode = "PNTR";
    in.reqno = reqno;
    in.hostlogkey = hostlogkey;
    in.amount = amount;
    in.CurrencyCode = CurrencyCode;
    const CardTransactionOutputs out =
        CardOutputs(ApprovedCode, ResponseText, ResponseCode, nullptr, nullptr, nullptr, nullptr,
                    Point, PointTL, TPPoint, TPPointTL);
    return Run(in, out, poscomm::kKindPointTransaction);
}

QEL_EXPORT int QEL_CALL Qel_PointReversal(
    const char* ownip, const char* hostip, const char* port, const char* mid, const char* tid,
    const char* pointtype, const char* reqno, const char*, char* ApprovedCode,
    char* ResponseText, char* ResponseCode, const char* hostlogkey, char* Point,
    char* PointTL) {
    CardTransactionInputs in = EmptyInputs();
    in.ownip = ownip;
    in.hostip = hostip;
    in.port = port;
    in.mid = mid;
    in.tid = tid;
    in.trancode = pointtype;
    in.reqno = reqno;
    in.hostlogkey = hostlogkey;
    const CardTransactionOutputs out =
        CardOutputs(ApprovedCode, ResponseText, ResponseCode, nullptr, nullptr, nullptr, nullptr,
                    Point, PointTL, nullptr, nullptr);
    return Run(in, out, poscomm::kKindPointReversal);
}

QEL_EXPORT int QEL_CALL Qel_Return(const char*, const char*, const char*, const char*,
                                   const char*, const char*, const char*, const char*,
                                   const char*, const char*, const char*, const char*,
                                   const char*, const char*, const char*, const char*) {
    return 0;
}

#ifndef _WIN32
// One body, two names; on Windows poscomm.def gives the second name.
QEL_EXPORT int QEL_CALL Qel_Reversal2(
    const char* ownip, const char* hostip, const char* port, const char* mid, const char* tid,
    const char* reqno, const char* hostlogkey, const char* trancode, char* ApprovedCode,
    char* ResponseText, char* ResponseCode) __attribute__((alias("Qel_CCReversal")));
QEL_EXPORT int QEL_CALL Qel_Reversal3(
    const char* ownip, const char* hostip, const char* port, const char* mid, const char* tid,
    const char* pointtype, const char* reqno, const char* ignored8, char* ApprovedCode,
    char* ResponseText, char* ResponseCode, const char* hostlogkey, char* Point, char* PointTL)
    __attribute__((alias("Qel_PointReversal")));
#endif

}  // extern "C"
