#ifndef POSAUTO_EXPORT_PARAMETERS_H
#define POSAUTO_EXPORT_PARAMETERS_H

// Every parameter of the poscomm exports that the automation class calls, in
// the order and under the names of poscomm.h, once each, with what the class
// passes there unless a method row says otherwise (kGiven: every method says)
// and the least buffer size that poscomm needs beyond the text put in.

#include "posauto/transaction_method.h"

namespace poscomm {

// Least buffer sizes, terminator included.
constexpr unsigned kAmountSize = 12;          // card and point amounts are read as 12 bytes
constexpr unsigned kLongResponseSize = 2046;  // ResponseText of the VFT and KOI exports
constexpr unsigned kHostlogkeySize = 19;
constexpr unsigned kAuthcodeSize = 7;
constexpr unsigned kInstnumberSize = 3;
// A KOI campaign record goes out as kCampRecordBlanks blanks in a buffer of
// at least kCampRecordLeastSize bytes, and comes back as its code (one
// character) and its message (kCampRecordMessageWidth characters).
constexpr unsigned kCampRecordLeastSize = 121;
constexpr unsigned kCampRecordBlanks = 130;
constexpr unsigned kCampRecordMessageWidth = 119;

namespace exports {

using Q = QELTarvixClass;

// The card exports and the point exports take the key text first.
constexpr Parameter kCCTransactionKOI[] = {
    {"ownip", S(Q::kOwnIP)},
    {"hostip", S(Q::kHostIP)},
    {"port", S(Q::kPort)},
    {"mid", S(Q::kMid)},
    {"tid", S(Q::kTid)},
    {"ccno", C("")},
    {"expdate", C("")},
    {"amount", kGiven, kAmountSize},
    {"CurrencyCode", kGiven},
    {"authcode", F(Q::kAuthcode), kAuthcodeSize},
    {"trancode", kGiven},
    {"cvc", C("")},
    {"instnumber", kGiven},
    {"orderid", C("")},
    {"koicode", S(Q::kKOICode)},
    {"ApprovedCode", F(Q::kApprovedCode)},
    {"ResponseText", F(Q::kResponseText)},
    {"ResponseCode", F(Q::kResponseCode)},
    {"hostlogkey", F(Q::kHostlogkey), kHostlogkeySize},
    {"reqno", R()},
    {"multpoint", kGiven},
    {"extpoint", kGiven},
    {"InstNumber", F(Q::kInstNumber)},
    {"InstAmount", F(Q::kInstAmount)},
    {"message1", F(Q::kMessageLine1)},
    {"message2", F(Q::kMessageLine2)},
    {"message3", F(Q::kMessageLine3)},
    {"message4", F(Q::kMessageLine4)},
    {"Point", F(Q::kPoint)},
    {"PointTL", F(Q::kPointTL)},
    {"TPPoint", F(Q::kTPPoint)},
    {"TPPointTL", F(Q::kTPPointTL)},
};

constexpr Parameter kCCTransaction[] = {
    {"ownip", S(Q::kOwnIP)},
    {"hostip", S(Q::kHostIP)},
    {"port", S(Q::kPort)},
    {"mid", S(Q::kMid)},
    {"tid", S(Q::kTid)},
    {"ccno", C("")},
    {"expdate", C("")},
    {"amount", kGiven, kAmountSize},
    {"CurrencyCode", kGiven},
    {"authcode", kGiven, kAuthcodeSize},
    {"trancode", kGiven},
    {"cvc", C("")},
    {"instnumber", C("00")},
    {"orderid", C("")},
    {"ApprovedCode", F(Q::kApprovedCode)},
    {"ResponseText", F(Q::kResponseText)},
    {"ResponseCode", F(Q::kResponseCode)},
    {"hostlogkey", kGiven, kHostlogkeySize},
    {"reqno", R()},
    {"multpoint", C("00")},
    {"extpoint", C("000000")},
    {"InstNumber", F(Q::kInstNumber)},
    {"InstAmount", F(Q::kInstAmount)},
    {"ignored24", C("")},
    {"ignored25", C("")},
    {"ignored26", C("")},
    {"ignored27", C("")},
    {"Point", F(Q::kPoint)},
    {"PointTL", F(Q::kPointTL)},
    {"TPPoint", F(Q::kTPPoint)},
    {"TPPointTL", F(Q::kTPPointTL)},
};

constexpr Parameter kCCReversal[] = {
    {"ownip", S(Q::kOwnIP)},
    {"hostip", S(Q::kHostIP)},
    {"port", S(Q::kPort)},
    {"mid", S(Q::kMid)},
    {"tid", S(Q::kTid)},
    {"reqno", R()},
    {"hostlogkey", kGiven, kHostlogkeySize},
    {"trancode", kGiven},
    {"ApprovedCode", F(Q::kApprovedCode)},
    {"ResponseText", F(Q::kResponseText)},
    {"ResponseCode", F(Q::kResponseCode)},
};

constexpr Parameter kPointTransaction[] = {
    {"ownip", S(Q::kOwnIP)},
    {"hostip", S(Q::kHostIP)},
    {"port", S(Q::kPort)},
    {"mid", S(Q::kMid)},
    {"tid", S(Q::kTid)},
    {"pointtype", kGiven},
    {"ccno", kGiven},
    {"expdate", kGiven},
    {"amount", C(""), kAmountSize},
    {"CurrencyCode", C("")},
    {"orderid", C("")},
    {"ApprovedCode", F(Q::kApprovedCode)},
    {"ResponseText", F(Q::kResponseText)},
    {"ResponseCode", F(Q::kResponseCode)},
    {"hostlogkey", F(Q::kHostlogkey)},
    {"reqno", R()},
    {"Point", F(Q::kPoint)},
    {"PointTL", F(Q::kPointTL)},
    {"TPPoint", F(Q::kTPPoint)},
    {"TPPointTL", F(Q::kTPPointTL)},
};

constexpr Parameter kPointReversal[] = {
    {"ownip", S(Q::kOwnIP)},
    {"hostip", S(Q::kHostIP)},
    {"port", S(Q::kPort)},
    {"mid", S(Q::kMid)},
    {"tid", S(Q::kTid)},
    {"pointtype", kGiven},
    {"reqno", R()},
    {"ignored8", C("")},
    {"ApprovedCode", F(Q::kApprovedCode)},
    {"ResponseText", F(Q::kResponseText)},
    {"ResponseCode", F(Q::kResponseCode)},
    {"hostlogkey", kGiven, kHostlogkeySize},
    {"Point", F(Q::kPoint)},
    {"PointTL", F(Q::kPointTL)},
};

// The VFT and KOI exports take the host address first.
constexpr Parameter kVFTTransactionKOI[] = {
    {"hostip", S(Q::kHostIP)},
    {"ownip", S(Q::kOwnIP)},
    {"port", S(Q::kPort)},
    {"mid", S(Q::kMid)},
    {"tid", S(Q::kTid)},
    {"vftkind", kGiven},
    {"ccno", kGiven},
    {"expdate", C("")},
    {"cvc", C("")},
    {"extField", C("")},
    {"vftcode", kGiven},
    {"amount", kGiven},
    {"CurrencyCode", C("")},
    {"instnumber", kGiven, kInstnumberSize},
    {"orderid", kGiven},
    {"koicode", S(Q::kKOICode)},
    {"hostlogkey", F(Q::kHostlogkey)},
    {"authcode", F(Q::kAuthcode)},
    {"ApprovedCode", F(Q::kApprovedCode)},
    {"InstNumber", F(Q::kInstNumber)},
    {"InstAmount", F(Q::kInstAmount)},
    {"Point", F(Q::kPoint)},
    {"PointTL", F(Q::kPointTL)},
    {"TPPoint", F(Q::kTPPoint)},
    {"TPPointTL", F(Q::kTPPointTL)},
    {"VFTAmount", F(Q::kVFTAmount)},
    {"VFTRate", F(Q::kVFTRate)},
    {"VFTDayCount", F(Q::kVFTDayCount)},
    {"ResponseCode", F(Q::kResponseCode)},
    {"ResponseText", F(Q::kResponseText), kLongResponseSize},
};

constexpr Parameter kVFTTransaction[] = {
    {"hostip", S(Q::kHostIP)},
    {"ownip", S(Q::kOwnIP)},
    {"port", S(Q::kPort)},
    {"mid", S(Q::kMid)},
    {"tid", S(Q::kTid)},
    {"vftkind", kGiven},
    {"ccno", C("")},
    {"expdate", C("")},
    {"cvc", C("")},
    {"extField", C("")},
    {"vftcode", C("")},
    {"amount", C("")},
    {"CurrencyCode", C("")},
    {"instnumber", C(""), kInstnumberSize},
    {"orderid", C("")},
    {"hostlogkey", kGiven, kHostlogkeySize},
    {"authcode", kGiven, kAuthcodeSize},
    {"ApprovedCode", F(Q::kApprovedCode)},
    {"InstNumber", F(Q::kInstNumber)},
    {"InstAmount", F(Q::kInstAmount)},
    {"Point", F(Q::kPoint)},
    {"PointTL", F(Q::kPointTL)},
    {"TPPoint", F(Q::kTPPoint)},
    {"TPPointTL", F(Q::kTPPointTL)},
    {"VFTAmount", F(Q::kVFTAmount)},
    {"VFTRate", F(Q::kVFTRate)},
    {"VFTDayCount", F(Q::kVFTDayCount)},
    {"ResponseCode", F(Q::kResponseCode)},
    {"ResponseText", F(Q::kResponseText), kLongResponseSize},
};

// The count goes out as it was; the ten campaign records fill the campaign
// table.
constexpr Parameter kKOIInquiryTransaction[] = {
    {"hostip", S(Q::kHostIP)},
    {"ownip", S(Q::kOwnIP)},
    {"port", S(Q::kPort)},
    {"mid", S(Q::kMid)},
    {"tid", S(Q::kTid)},
    {"ccno", kGiven},
    {"ApprovedCode", F(Q::kApprovedCode)},
    {"CampMessageCount", F(Q::kCampMessageCount)},
    {"CampRecord1", K(0), kCampRecordLeastSize},
    {"CampRecord2", K(1), kCampRecordLeastSize},
    {"CampRecord3", K(2), kCampRecordLeastSize},
    {"CampRecord4", K(3), kCampRecordLeastSize},
    {"CampRecord5", K(4), kCampRecordLeastSize},
    {"CampRecord6", K(5), kCampRecordLeastSize},
    {"CampRecord7", K(6), kCampRecordLeastSize},
    {"CampRecord8", K(7), kCampRecordLeastSize},
    {"CampRecord9", K(8), kCampRecordLeastSize},
    {"CampRecord10", K(9), kCampRecordLeastSize},
    {"ResponseCode", F(Q::kResponseCode)},
    {"ResponseText", F(Q::kResponseText), kLongResponseSize},
};

}  // namespace exports

// The parameter lists in the order of Export.
inline constexpr ParameterList kExportParameters[kExportCount] = {
    exports::kCCTransactionKOI, exports::kCCTransaction,         exports::kCCReversal,
    exports::kPointTransaction, exports::kPointReversal,         exports::kVFTTransactionKOI,
    exports::kVFTTransaction,   exports::kKOIInquiryTransaction,
};

constexpr const ParameterList& ParametersOf(Export which) {
    return kExportParameters[static_cast<int>(which)];
}

constexpr bool EveryListFitsItsExport() {
    for (int i = 0; i < kExportCount; ++i) {
        if (kExportParameters[i].count != ExportArity(static_cast<Export>(i))) return false;
    }
    return true;
}
static_assert(EveryListFitsItsExport(), "a parameter list names every parameter of its export");

}  // namespace poscomm

#endif
