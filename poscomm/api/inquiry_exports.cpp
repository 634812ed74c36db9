// The VFT and KOI exports: each puts its parameters into its flow's argument
// set and runs the flow with the configured waits.
#include "poscomm/api/inquiry_flows.h"
#include "poscomm/api/library_settings.h"
#include "poscomm/api/poscomm.h"

QEL_EXPORT int QEL_CALL Qel_VFTTransaction_KOI(
    const char* hostip, const char* ownip, const char* port, const char* mid, const char* tid,
    const char* vftkind, const char* ccno, const char* expdate, const char* cvc,
    const char* extField, const char* vftcode, const char* amount, const char* CurrencyCode,
    char* instnumber, const char* orderid, const char* koicode, char* hostlogkey, char* authcode,
    char* ApprovedCode, char* InstNumber, char* InstAmount, char* Point, char* PointTL,
    char* TPPoint, char* TPPointTL, char* VFTAmount, char* VFTRate, char* VFTDayCount,
    char* ResponseCode, char* ResponseText) {
    const poscomm::VFTTransactionArgs args = {
        hostip,       ownip,      port,       mid,         tid,          vftkind,
        ccno,         expdate,    cvc,        extField,    vftcode,      amount,
        CurrencyCode, instnumber, orderid,    koicode,     hostlogkey,   authcode,
        ApprovedCode, InstNumber, InstAmount, Point,       PointTL,      TPPoint,
        TPPointTL,    VFTAmount,  VFTRate,    VFTDayCount, ResponseCode, ResponseText};
    return poscomm::RunVFTTransaction(args, poscomm::GetLibrarySettings().timing);
}

QEL_EXPORT int QEL_CALL Qel_VFTTransaction(
    const char* hostip, const char* ownip, const char* port, const char* mid, const char* tid,
    const char* vftkind, const char* ccno, const char* expdate, const char* cvc,
    const char* extField, const char* vftcode, const char* amount, const char* CurrencyCode,
    char* instnumber, const char* orderid, char* hostlogkey, char* authcode, char* ApprovedCode,
    char* InstNumber, char* InstAmount, char* Point, char* PointTL, char* TPPoint, char* TPPointTL,
    char* VFTAmount, char* VFTRate, char* VFTDayCount, char* ResponseCode, char* ResponseText) {
    return Qel_VFTTransaction_KOI(hostip, ownip, port, mid, tid, vftkind, ccno, expdate, cvc,
                                  extField, vftcode, amount, CurrencyCode, instnumber, orderid, "",
                                  hostlogkey, authcode, ApprovedCode, InstNumber, InstAmount, Point,
                                  PointTL, TPPoint, TPPointTL, VFTAmount, VFTRate, VFTDayCount,
                                  ResponseCode, ResponseText);
}

QEL_EXPORT int QEL_CALL Qel_KOIInquiryTransaction(
    const char* hostip, const char* ownip, const char* port, const char* mid, const char* tid,
    const char* ccno, char* ApprovedCode, char* CampMessageCount, char* CampRecord1,
    char* CampRecord2, char* CampRecord3, char* CampRecord4, char* CampRecord5, char* CampRecord6,
    char* CampRecord7, char* CampRecord8, char* CampRecord9, char* CampRecord10, char* ResponseCode,
    char* ResponseText) {
    const poscomm::KOIInquiryArgs args = {
        hostip,
        ownip,
        port,
        mid,
        tid,
        ccno,
        ApprovedCode,
        CampMessageCount,
        {CampRecord1, CampRecord2, CampRecord3, CampRecord4, CampRecord5, CampRecord6, CampRecord7,
         CampRecord8, CampRecord9, CampRecord10},
        ResponseCode,
        ResponseText};
    return poscomm::RunKOIInquiry(args, poscomm::GetLibrarySettings().timing);
}
