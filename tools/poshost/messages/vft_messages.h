#ifndef POSHOST_VFT_MESSAGES_H
#define POSHOST_VFT_MESSAGES_H

// The host's side of the VFT family: reads the plan inquiry ("VFTS") and the
// sale, reversal and "66" requests ("VFTO"), and writes both answers.
// Layout tables in vft_messages.cpp.

#include <string>

namespace poshost {

struct VftInquiryRequest {
    std::string mid, tid, transSeqNo, ccno, instnumber, vftcode, amount;
    ~VftInquiryRequest();
};

struct VftSaleRequest {
    std::string mid, tid, transSeqNo, transactionCode, vftcode, flags;
    std::string ccno, expdate, cvc;  // secrets: wiped by the destructor
    std::string extField, amount, currency, instnumber, orderid, hostlogkey, authcode, koicode;
    ~VftSaleRequest();
};

bool ParseVftInquiryRequest(const std::string& frame, VftInquiryRequest& request,
                            std::string& error);
bool ParseVftSaleRequest(const std::string& frame, VftSaleRequest& request, std::string& error);

struct VftInquiryAnswer {
    std::string hostEcho, transSeqNo, responseCode;
    std::string instnumber, instAmount, vftAmount, vftRate, vftDayCount;  // approved ("00")
    std::string text;                                                     // refused
};

std::string BuildVftInquiryAnswer(const VftInquiryAnswer& answer);

// The answer to a sale, reversal or "66". Each value is cut to its field's
// width first. The groups go out in wire order when any of their values is
// given, each setting its flag: plan (flag 4), instalments (flag 1), points
// (flag 2), text (flag 3); the authorisation code and host log key follow the
// echo when the code approves ("00" or "SA").
struct VftSaleAnswer {
    bool tagged = false;  // "VFTONL" before the echo
    std::string hostEcho, transSeqNo, responseCode;
    std::string authcode, hostlogkey;                // approved
    std::string vftAmount, vftRate, vftDayCount;     // plan
    std::string instnumber, instAmount;              // instalments
    std::string point, pointTL, tpPoint, tpPointTL;  // points
    std::string text;
};

// Empty when a value is refused: an approval whose authorisation code is not
// six letters or digits or whose host log key is not eighteen, or a figure of
// a group that is not digits.
std::string BuildVftSaleAnswer(const VftSaleAnswer& answer);

}  // namespace poshost

#endif
