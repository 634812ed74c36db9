// The VFT and KOI exports: each puts its parameters into its flow's argument
// set and runs the flow with the configured waits.
#include "poscomm/api/call_trace_lines.h"
#include "poscomm/api/inquiry_flows.h"
#include "poscomm/api/library_settings.h"
#include "poscomm/api/poscomm.h"

namespace {

// Runs the VFT flow with the configured waits; the trace, when configured,
// names the export.
int RunVFT(const char* exportName, const poscomm::VFTTransactionArgs& args) {
    // The trace is given a pointer into these settings, so they are held by reference and not as a
    // temporary copy.
    const poscomm::LibrarySettings& settings = poscomm::GetLibrarySettings();
    const poscomm::CallTrace trace(settings.tracePath.c_str(), exportName);
    // The pointers are passed on as the caller gave them, before the flow has looked at any of
    // them.
    poscomm::TraceInquiryCall(trace, "VFT transaction", args.hostip, args.port, args.ccno);
    // The flow is noexcept, so the closing trace line below is reached after every outcome, and by
    // then the outputs it reports are final.
    const int result = poscomm::RunVFTTransaction(args, settings.timing, trace);
    poscomm::TraceResult(trace, result, args.ApprovedCode, args.ResponseCode);
    return result;
}

}  // namespace

// Name, parameter order and types form the binary interface: a program built against the old list
// would pass its arguments to the wrong parameters after a change. instnumber and InstNumber
// differ only in case but are two buffers, the first in/out and the second an output.
QEL_EXPORT int QEL_CALL Qel_VFTTransaction_KOI(
    const char* hostip, const char* ownip, const char* port, const char* mid, const char* tid,
    const char* vftkind, const char* ccno, const char* expdate, const char* cvc,
    const char* extField, const char* vftcode, const char* amount, const char* CurrencyCode,
    char* instnumber, const char* orderid, const char* koicode, char* hostlogkey, char* authcode,
    char* ApprovedCode, char* InstNumber, char* InstAmount, char* Point, char* PointTL,
    char* TPPoint, char* TPPointTL, char* VFTAmount, char* VFTRate, char* VFTDayCount,
    char* ResponseCode, char* ResponseText) {
    // The members are filled by position, and neighbours mostly share a type, so two swapped names
    // would still compile. The set holds pointers only, which means the flow writes straight into
    // the caller's buffers.
    const poscomm::VFTTransactionArgs args = {
        hostip,       ownip,      port,       mid,         tid,          vftkind,
        ccno,         expdate,    cvc,        extField,    vftcode,      amount,
        CurrencyCode, instnumber, orderid,    koicode,     hostlogkey,   authcode,
        ApprovedCode, InstNumber, InstAmount, Point,       PointTL,      TPPoint,
        TPPointTL,    VFTAmount,  VFTRate,    VFTDayCount, ResponseCode, ResponseText};
    return RunVFT("Qel_VFTTransaction_KOI", args);
}

QEL_EXPORT int QEL_CALL Qel_VFTTransaction(
    const char* hostip, const char* ownip, const char* port, const char* mid, const char* tid,
    const char* vftkind, const char* ccno, const char* expdate, const char* cvc,
    const char* extField, const char* vftcode, const char* amount, const char* CurrencyCode,
    char* instnumber, const char* orderid, char* hostlogkey, char* authcode, char* ApprovedCode,
    char* InstNumber, char* InstAmount, char* Point, char* PointTL, char* TPPoint, char* TPPointTL,
    char* VFTAmount, char* VFTRate, char* VFTDayCount, char* ResponseCode, char* ResponseText) {
    // This signature has no koicode, yet its place must be filled. Without the literal, hostlogkey
    // would land in koicode, each later pointer would move up by one member and ResponseText would
    // be null, all without a compile error.
    const poscomm::VFTTransactionArgs args = {
        hostip,       ownip,      port,       mid,         tid,          vftkind,
        ccno,         expdate,    cvc,        extField,    vftcode,      amount,
        CurrencyCode, instnumber, orderid,    "",          hostlogkey,   authcode,
        ApprovedCode, InstNumber, InstAmount, Point,       PointTL,      TPPoint,
        TPPointTL,    VFTAmount,  VFTRate,    VFTDayCount, ResponseCode, ResponseText};
    return RunVFT("Qel_VFTTransaction", args);
}

// Follows the same steps as RunVFT but on its own, because the argument set is of another type; a
// change to the order of tracing and running has to be made in both places.
QEL_EXPORT int QEL_CALL Qel_KOIInquiryTransaction(
    const char* hostip, const char* ownip, const char* port, const char* mid, const char* tid,
    const char* ccno, char* ApprovedCode, char* CampMessageCount, char* CampRecord1,
    char* CampRecord2, char* CampRecord3, char* CampRecord4, char* CampRecord5, char* CampRecord6,
    char* CampRecord7, char* CampRecord8, char* CampRecord9, char* CampRecord10, char* ResponseCode,
    char* ResponseText) {
    // The ten record pointers become one array so that the flow can loop over them: CampRecord3 is
    // CampRecord[2]. Should the array get more slots than are listed here, the rest would be null,
    // and the flow skips null slots.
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
    const poscomm::LibrarySettings& settings = poscomm::GetLibrarySettings();
    const poscomm::CallTrace trace(settings.tracePath.c_str(), "Qel_KOIInquiryTransaction");
    poscomm::TraceInquiryCall(trace, "KOI inquiry", hostip, port, ccno);
    const int result = poscomm::RunKOIInquiry(args, settings.timing, trace);
    poscomm::TraceResult(trace, result, ApprovedCode, ResponseCode);
    return result;
}
