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
 * 25 bytes where a reversal names the transaction by its 24-character order id), and
 * writable in every function that takes them: a reversal trims the blanks off both
 * ends of its reference in place (also when the reference then fails its check), and
 * an approved point return clears the caller's hostlogkey.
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

/*
 * Result codes. Every export returns one of these; 100 means the exchange
 * completed (approved or declined: see ApprovedCode). 103 to 121 are failures
 * of the exchange, 131 to 188 input checks that failed before anything was
 * sent, 301 and 401 answer and layout failures.
 */
enum QelResult {
    QEL_RESULT_NOTHING_DONE = 0, /* Qel_Return */
    QEL_RESULT_EXCHANGE_COMPLETED = 100,
    QEL_RESULT_ANSWER_LRC_FAILED = 103,
    QEL_RESULT_NOT_ENCIPHERED = 105,
    QEL_RESULT_ENVELOPE_NOT_DECIPHERED = 106,
    QEL_RESULT_NO_CONNECTION = 113,
    QEL_RESULT_RECEIVE_FAILED = 115,
    QEL_RESULT_NOT_SENT_WHOLE = 120,
    QEL_RESULT_NO_ANSWER = 121,
    QEL_RESULT_INVALID_CCNO = 131,
    QEL_RESULT_INVALID_HOSTLOGKEY = 132,
    QEL_RESULT_INVALID_AUTHCODE = 133,
    QEL_RESULT_MISSING_HOSTIP = 134,
    QEL_RESULT_INVALID_PORT = 135,
    QEL_RESULT_INVALID_AMOUNT = 137,
    QEL_RESULT_INVALID_EXPDATE = 138,
    QEL_RESULT_INVALID_CVC = 139,
    QEL_RESULT_INVALID_INSTNUMBER = 140,
    QEL_RESULT_INVALID_OWNIP = 141,
    QEL_RESULT_INVALID_MID = 142,
    QEL_RESULT_INVALID_TID = 143,
    QEL_RESULT_INVALID_ORDERID = 144,
    QEL_RESULT_INVALID_CURRENCY = 147,
    QEL_RESULT_INVALID_VERSION = 148,
    QEL_RESULT_INVALID_VFTCODE = 156,
    QEL_RESULT_INVALID_KOICODE = 157,
    QEL_RESULT_BOTH_POINT_OPTIONS = 180,
    QEL_RESULT_INVALID_REQNO = 181,
    QEL_RESULT_INVALID_VFTKIND = 182,
    QEL_RESULT_INVALID_TRANCODE = 184,
    QEL_RESULT_INVALID_POINTTYPE = 185,
    QEL_RESULT_INVALID_EXTPOINT = 186,
    QEL_RESULT_INVALID_MULTPOINT = 187,
    QEL_RESULT_UNKNOWN_KIND = 188,
    QEL_RESULT_ANSWER_NOT_PARSED = 301,
    QEL_RESULT_NOT_LAID_OUT = 401
};

/*
 * The English text of a result code, for people; "unknown result code" for
 * any other value. Defined here, in the header, so that it costs no export.
 * Two codes mean something else after Qel_KOIInquiryTransaction: use
 * QelKoiInquiryResultText for its results.
 */
static inline const char* QelResultText(int code) {
    switch (code) {
        case QEL_RESULT_NOTHING_DONE:
            return "nothing done";
        case QEL_RESULT_EXCHANGE_COMPLETED:
            return "the exchange completed";
        case QEL_RESULT_ANSWER_LRC_FAILED:
            return "the answer failed its LRC check";
        case QEL_RESULT_NOT_ENCIPHERED:
            return "the request could not be enciphered (envelope or key text refused, or a "
                   "library key not configured)";
        case QEL_RESULT_ENVELOPE_NOT_DECIPHERED:
            return "the enveloped answer could not be deciphered or verified";
        case QEL_RESULT_NO_CONNECTION:
            return "no connection to the host after all attempts";
        case QEL_RESULT_RECEIVE_FAILED:
            return "receiving failed, or the host closed the connection without answering";
        case QEL_RESULT_NOT_SENT_WHOLE:
            return "the request was not sent in full";
        case QEL_RESULT_NO_ANSWER:
            return "no answer within the time limit";
        case QEL_RESULT_INVALID_CCNO:
            return "card number invalid";
        case QEL_RESULT_INVALID_HOSTLOGKEY:
            return "host log key invalid";
        case QEL_RESULT_INVALID_AUTHCODE:
            return "authorisation code invalid";
        case QEL_RESULT_MISSING_HOSTIP:
            return "host address missing";
        case QEL_RESULT_INVALID_PORT:
            return "port invalid";
        case QEL_RESULT_INVALID_AMOUNT:
            return "amount missing or invalid";
        case QEL_RESULT_INVALID_EXPDATE:
            return "expiry date invalid";
        case QEL_RESULT_INVALID_CVC:
            return "CVV2 invalid";
        case QEL_RESULT_INVALID_INSTNUMBER:
            return "instalment number invalid or not allowed for the transaction code";
        case QEL_RESULT_INVALID_OWNIP:
            return "own address (key text) empty or invalid";
        case QEL_RESULT_INVALID_MID:
            return "merchant number invalid";
        case QEL_RESULT_INVALID_TID:
            return "terminal number invalid";
        case QEL_RESULT_INVALID_ORDERID:
            return "order identifier invalid";
        case QEL_RESULT_INVALID_CURRENCY:
            return "currency not TL or YT";
        case QEL_RESULT_INVALID_VERSION:
            return "library version text invalid";
        case QEL_RESULT_INVALID_VFTCODE:
            return "VFT code invalid";
        case QEL_RESULT_INVALID_KOICODE:
            return "KOI code invalid";
        case QEL_RESULT_BOTH_POINT_OPTIONS:
            return "point multiplier and extra points both given";
        case QEL_RESULT_INVALID_REQNO:
            return "sequence number invalid";
        case QEL_RESULT_INVALID_VFTKIND:
            return "VFT kind outside 0 to 3";
        case QEL_RESULT_INVALID_TRANCODE:
            return "transaction code invalid";
        case QEL_RESULT_INVALID_POINTTYPE:
            return "point transaction type invalid";
        case QEL_RESULT_INVALID_EXTPOINT:
            return "extra points invalid";
        case QEL_RESULT_INVALID_MULTPOINT:
            return "point multiplier invalid";
        case QEL_RESULT_UNKNOWN_KIND:
            return "transaction kind unknown";
        case QEL_RESULT_ANSWER_NOT_PARSED:
            return "the answer could not be parsed";
        case QEL_RESULT_NOT_LAID_OUT:
            return "the request could not be laid out";
        default:
            return "unknown result code";
    }
}

/*
 * The text of a result of Qel_KOIInquiryTransaction: its request checks
 * report a card number that is not 16 digits as 181 and a bad sequence number
 * (which the library draws itself) as 143.
 */
static inline const char* QelKoiInquiryResultText(int code) {
    switch (code) {
        case QEL_RESULT_INVALID_TID:
            return "terminal number or sequence number invalid";
        case QEL_RESULT_INVALID_REQNO:
            return "card number invalid";
        default:
            return QelResultText(code);
    }
}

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
    const char* cvc, const char* amount, const char* CurrencyCode, char* authcode, char* hostlogkey,
    const char* instnumber, const char* orderid, const char* multpoint, const char* extpoint,
    char* ApprovedCode, char* ResponseText, char* ResponseCode, char* InstNumber, char* InstAmount,
    char* Point, char* PointTL, char* TPPoint, char* TPPointTL, const char* ignored28,
    const char* ignored29, const char* ignored30, const char* ignored31);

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

QEL_EXPORT int QEL_CALL Qel_CCReturn(const char* ownip, const char* hostip, const char* port,
                                     const char* mid, const char* tid, const char* reqno,
                                     char* authcode, char* hostlogkey, const char* amount,
                                     char* ApprovedCode, char* ResponseText, char* ResponseCode,
                                     char* InstNumber, char* InstAmount, char* Point, char* PointTL,
                                     char* TPPoint, char* TPPointTL);

/* Reversal of a card transaction; Qel_Reversal2 is the same function. */
QEL_EXPORT int QEL_CALL Qel_CCReversal(const char* ownip, const char* hostip, const char* port,
                                       const char* mid, const char* tid, const char* reqno,
                                       char* hostlogkey, const char* trancode, char* ApprovedCode,
                                       char* ResponseText, char* ResponseCode);
QEL_EXPORT int QEL_CALL Qel_Reversal2(const char* ownip, const char* hostip, const char* port,
                                      const char* mid, const char* tid, const char* reqno,
                                      char* hostlogkey, const char* trancode, char* ApprovedCode,
                                      char* ResponseText, char* ResponseCode);

/* Loyalty points: pointtype "PNTU" usage, "PNTI" inquiry. */
QEL_EXPORT int QEL_CALL
Qel_PointTransaction(const char* ownip, const char* hostip, const char* port, const char* mid,
                     const char* tid, const char* pointtype, const char* ccno, const char* expdate,
                     const char* amount, const char* CurrencyCode, const char* orderid,
                     char* ApprovedCode, char* ResponseText, char* ResponseCode, char* hostlogkey,
                     const char* reqno, char* Point, char* PointTL, char* TPPoint, char* TPPointTL);

QEL_EXPORT int QEL_CALL Qel_PointReturn(const char* ownip, const char* hostip, const char* port,
                                        const char* mid, const char* tid, const char* reqno,
                                        char* hostlogkey, const char* amount,
                                        const char* CurrencyCode, char* ApprovedCode,
                                        char* ResponseText, char* ResponseCode, char* Point,
                                        char* PointTL, char* TPPoint, char* TPPointTL);

/* Reversal of a point transaction; Qel_Reversal3 is the same function. */
QEL_EXPORT int QEL_CALL Qel_PointReversal(const char* ownip, const char* hostip, const char* port,
                                          const char* mid, const char* tid, const char* pointtype,
                                          const char* reqno, const char* ignored8,
                                          char* ApprovedCode, char* ResponseText,
                                          char* ResponseCode, char* hostlogkey, char* Point,
                                          char* PointTL);
QEL_EXPORT int QEL_CALL Qel_Reversal3(const char* ownip, const char* hostip, const char* port,
                                      const char* mid, const char* tid, const char* pointtype,
                                      const char* reqno, const char* ignored8, char* ApprovedCode,
                                      char* ResponseText, char* ResponseCode, char* hostlogkey,
                                      char* Point, char* PointTL);

/* Does nothing and returns 0. */
QEL_EXPORT int QEL_CALL Qel_Return(const char* p1, const char* p2, const char* p3, const char* p4,
                                   const char* p5, const char* p6, const char* p7, const char* p8,
                                   const char* p9, const char* p10, const char* p11,
                                   const char* p12, const char* p13, const char* p14,
                                   const char* p15, const char* p16);

/*
 * VFT plan: vftkind "0" sale, "1" reversal, "2" the third operation, "3" inquiry.
 * instnumber is in/out and must be writable, at least 3 bytes: the inquiry
 * pads the count asked for in place to two digits ("3" becomes "03") and, on
 * an approved quote, writes there the count the host granted.
 */
QEL_EXPORT int QEL_CALL Qel_VFTTransaction_KOI(
    const char* hostip, const char* ownip, const char* port, const char* mid, const char* tid,
    const char* vftkind, const char* ccno, const char* expdate, const char* cvc,
    const char* extField, const char* vftcode, const char* amount, const char* CurrencyCode,
    char* instnumber, const char* orderid, const char* koicode, char* hostlogkey, char* authcode,
    char* ApprovedCode, char* InstNumber, char* InstAmount, char* Point, char* PointTL,
    char* TPPoint, char* TPPointTL, char* VFTAmount, char* VFTRate, char* VFTDayCount,
    char* ResponseCode, char* ResponseText);

QEL_EXPORT int QEL_CALL Qel_VFTTransaction(
    const char* hostip, const char* ownip, const char* port, const char* mid, const char* tid,
    const char* vftkind, const char* ccno, const char* expdate, const char* cvc,
    const char* extField, const char* vftcode, const char* amount, const char* CurrencyCode,
    char* instnumber, const char* orderid, char* hostlogkey, char* authcode, char* ApprovedCode,
    char* InstNumber, char* InstAmount, char* Point, char* PointTL, char* TPPoint, char* TPPointTL,
    char* VFTAmount, char* VFTRate, char* VFTDayCount, char* ResponseCode, char* ResponseText);

/* The campaigns (KOI) that apply to a card. */
QEL_EXPORT int QEL_CALL Qel_KOIInquiryTransaction(
    const char* hostip, const char* ownip, const char* port, const char* mid, const char* tid,
    const char* ccno, char* ApprovedCode, char* CampMessageCount, char* CampRecord1,
    char* CampRecord2, char* CampRecord3, char* CampRecord4, char* CampRecord5, char* CampRecord6,
    char* CampRecord7, char* CampRecord8, char* CampRecord9, char* CampRecord10, char* ResponseCode,
    char* ResponseText);

#ifdef __cplusplus
}
#endif

#endif /* POSCOMM_API_POSCOMM_H */
