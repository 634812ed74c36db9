/*
 * poscomm: one call runs one card-payment host transaction.
 *
 * Every parameter is a pointer to a zero-terminated 8-bit text; outputs are
 * buffers that the caller owns, at least as large as the sizes noted below
 * (terminator included). Inputs that are not supplied are passed as empty
 * texts. Each call returns a result code (100: the exchange completed, whether
 * or not the host approved; see ApprovedCode). Nothing is kept between calls
 * and every function may be called on any number of threads at once.
 *
 * Common output sizes: ApprovedCode 2, ResponseText 101 (card and point) or
 * 2046 (VFT and KOI), ResponseCode 5, InstNumber 3, InstAmount 13, Point 10,
 * PointTL 13, TPPoint 10, TPPointTL 13, message1..4 121 (optional), extReply 11
 * (optional), VFTAmount 13, VFTRate 7, VFTDayCount 5, CampMessageCount 4,
 * CampRecord 121 each. authcode and hostlogkey are in/out: 7 and 19 bytes (hostlogkey
 * 25 bytes where a reversal names the transaction by its 24-character order id).
 */
#ifndef POSCOMM_API_POSCOMM_H
#define POSCOMM_API_POSCOMM_H

#if defined(_WIN32)
#define QEL_CALL __stdcall
#define QEL_EXPORT
#elif defined(__GNUC__)
#define QEL_CALL
#define QEL_EXPORT __attribute__((visibility("default")))
#else
#define QEL_CALL
#define QEL_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Card transaction (authorisation "0", capture "1", return "2", sale "5"). */
QEL_EXPORT int QEL_CALL Qel_CCTransaction(
    const char* ownip, const char* hostip, const char* port, const char* mid, const char* tid,
    const char* ccno, const char* expdate, const char* amount, const char* CurrencyCode,
    char* authcode, const char* trancode, const char* cvc, const char* instnumber,
    const char* orderid, char* ApprovedCode, char* ResponseText, char* ResponseCode,
    char* hostlogkey, const char* reqno, const char* multpoint, const char* extpoint,
    char* InstNumber, char* InstAmount, const char* ignored24, const char* ignored25,
    const char* ignored26, const char* ignored27, char* Point, char* PointTL, char* TPPoint,
    char* TPPointTL);

QEL_EXPORT int QEL_CALL Qel_CCTransaction_KOI(
    const char* ownip, const char* hostip, const char* port, const char* mid, const char* tid,
    const char* ccno, const char* expdate, const char* amount, const char* CurrencyCode,
    char* authcode, const char* trancode, const char* cvc, const char* instnumber,
    const char* orderid, const char* koicode, char* ApprovedCode, char* ResponseText,
    char* ResponseCode, char* hostlogkey, const char* reqno, const char* multpoint,
    const char* extpoint, char* InstNumber, char* InstAmount, char* message1, char* message2,
    char* message3, char* message4, char* Point, char* PointTL, char* TPPoint, char* TPPointTL);

QEL_EXPORT int QEL_CALL Qel_CCExTransaction(
    const char* ownip, const char* hostip, const char* port, const char* mid, const char* tid,
    const char* trancode, const char* ccno, const char* expdate, const char* extField,
    const char* cvc, const char* amount, const char* CurrencyCode, char* authcode,
    char* hostlogkey, const char* instnumber, const char* orderid, const char* multpoint,
    const char* extpoint, char* ApprovedCode, char* ResponseText, char* ResponseCode,
    char* InstNumber, char* InstAmount, char* Point, char* PointTL, char* TPPoint,
    char* TPPointTL, const char* ignored28, const char* ignored29, const char* ignored30,
    const char* ignored31);

QEL_EXPORT int QEL_CALL Qel_CCExTransaction_KOI(
    const char* ownip, const char* hostip, const char* port, const char* mid, const char* tid,
    const char* ccno, const char* expdate, const char* amount, const char* CurrencyCode,
    char* authcode, const char* trancode, const char* cvc, const char* instnumber,
    const char* orderid, const char* koicode, char* ApprovedCode, char* ResponseText,
    char* ResponseCode, char* hostlogkey, const char* reqno, const char* multpoint,
    const char* extpoint, char* InstNumber, char* InstAmount, char* extReply, char* message1,
    char* message2, char* message3, char* message4, char* Point, char* PointTL, char* TPPoint,
    char* TPPointTL, const char* ignored34, const char* ignored35, const char* ignored36,
    const char* ignored37, const char* ignored38);

QEL_EXPORT int QEL_CALL Qel_CCReturn(
    const char* ownip, const char* hostip, const char* port, const char* mid, const char* tid,
    const char* reqno, char* authcode, char* hostlogkey, const char* amount, char* ApprovedCode,
    char* ResponseText, char* ResponseCode, char* InstNumber, char* InstAmount, char* Point,
    char* PointTL, char* TPPoint, char* TPPointTL);

/* Reversal of a card transaction; Qel_Reversal2 is the same function. */
QEL_EXPORT int QEL_CALL Qel_CCReversal(
    const char* ownip, const char* hostip, const char* port, const char* mid, const char* tid,
    const char* reqno, const char* hostlogkey, const char* trancode, char* ApprovedCode,
    char* ResponseText, char* ResponseCode);
QEL_EXPORT int QEL_CALL Qel_Reversal2(
    const char* ownip, const char* hostip, const char* port, const char* mid, const char* tid,
    const char* reqno, const char* hostlogkey, const char* trancode, char* ApprovedCode,
    char* ResponseText, char* ResponseCode);

/* Loyalty points: pointtype "PNTU" usage, "PNTI" inquiry. */
QEL_EXPORT int QEL_CALL Qel_PointTransaction(
    const char* ownip, const char* hostip, const char* port, const char* mid, const char* tid,
    const char* pointtype, const char* ccno, const char* expdate, const char* amount,
    const char* CurrencyCode, const char* orderid, char* ApprovedCode, char* ResponseText,
    char* ResponseCode, char* hostlogkey, const char* reqno, char* Point, char* PointTL,
    char* TPPoint, char* TPPointTL);

QEL_EXPORT int QEL_CALL Qel_PointReturn(
    const char* ownip, const char* hostip, const char* port, const char* mid, const char* tid,
    const char* reqno, const char* hostlogkey, const char* amount, const char* CurrencyCode,
    char* ApprovedCode, char* ResponseText, char* ResponseCode, char* Point, char* PointTL,
    char* TPPoint, char* TPPointTL);

/* Reversal of a point transaction; Qel_Reversal3 is the same function. */
QEL_EXPORT int QEL_CALL Qel_PointReversal(
    const char* ownip, const char* hostip, const char* port, const char* mid, const char* tid,
    const char* pointtype, const char* reqno, const char* ignored8, char* ApprovedCode,
    char* ResponseText, char* ResponseCode, const char* hostlogkey, char* Point, char* PointTL);
QEL_EXPORT int QEL_CALL Qel_Reversal3(
    const char* ownip, const char* hostip, const char* port, const char* mid, const char* tid,
    const char* pointtype, const char* reqno, const char* ignored8, char* ApprovedCode,
    char* ResponseText, char* ResponseCode, const char* hostlogkey, char* Point, char* PointTL);

/* Does nothing and returns 0. */
QEL_EXPORT int QEL_CALL Qel_Return(
    const char* p1, const char* p2, const char* p3, const char* p4, const char* p5,
    const char* p6, const char* p7, const char* p8, const char* p9, const char* p10,
    const char* p11, const char* p12, const char* p13, const char* p14, const char* p15,
    const char* p16);

/* VFT plan: vftkind "0" sale, "1" reversal, "2" the third operation, "3" inquiry. */
QEL_EXPORT int QEL_CALL Qel_VFTTransaction_KOI(
    const char* hostip, const char* ownip, const char* port, const char* mid, const char* tid,
    const char* vftkind, const char* ccno, const char* expdate, const char* cvc,
    const char* extField, const char* vftcode, const char* amount, const char* CurrencyCode,
    char* instnumber, const char* orderid, const char* koicode, char* hostlogkey,
    char* authcode, char* ApprovedCode, char* InstNumber, char* InstAmount, char* Point,
    char* PointTL, char* TPPoint, char* TPPointTL, char* VFTAmount, char* VFTRate,
    char* VFTDayCount, char* ResponseCode, char* ResponseText);

QEL_EXPORT int QEL_CALL Qel_VFTTransaction(
    const char* hostip, const char* ownip, const char* port, const char* mid, const char* tid,
    const char* vftkind, const char* ccno, const char* expdate, const char* cvc,
    const char* extField, const char* vftcode, const char* amount, const char* CurrencyCode,
    char* instnumber, const char* orderid, char* hostlogkey, char* authcode,
    char* ApprovedCode, char* InstNumber, char* InstAmount, char* Point, char* PointTL,
    char* TPPoint, char* TPPointTL, char* VFTAmount, char* VFTRate, char* VFTDayCount,
    char* ResponseCode, char* ResponseText);

/* The campaigns (KOI) that apply to a card. */
QEL_EXPORT int QEL_CALL Qel_KOIInquiryTransaction(
    const char* hostip, const char* ownip, const char* port, const char* mid, const char* tid,
    const char* ccno, char* ApprovedCode, char* CampMessageCount, char* CampRecord1,
    char* CampRecord2, char* CampRecord3, char* CampRecord4, char* CampRecord5,
    char* CampRecord6, char* CampRecord7, char* CampRecord8, char* CampRecord9,
    char* CampRecord10, char* ResponseCode, char* ResponseText);

#ifdef __cplusplus
}
#endif

#endif /* POSCOMM_API_POSCOMM_H */
