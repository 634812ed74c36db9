#ifndef POSHOST_VFT_MESSAGES_H
#define POSHOST_VFT_MESSAGES_H

// The host's side of the VFT family: reads the plan inquiry ("VFTS") and the
// sale, reversal and "66" requests ("VFTO"), and writes the plan inquiry's
// answer. The sale family's answer is the library's CVFTSaleResponse.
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
    std::string text;                                                    // refused
};

std::string BuildVftInquiryAnswer(const VftInquiryAnswer& answer);

}  // namespace poshost

#endif
