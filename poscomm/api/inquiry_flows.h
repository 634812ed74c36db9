#ifndef POSCOMM_API_INQUIRY_FLOWS_H
#define POSCOMM_API_INQUIRY_FLOWS_H

// The flows behind the KOI and VFT exports: the KOI campaign inquiry, and the
// VFT transaction, which by its kind is a VFT sale ("54"), its reversal
// ("75"), the operation "66", or a VFT plan inquiry. Each builds its request
// message, runs the shared exchange and reads the answer through its own
// answer message. The exports pass the configured timing and their trace;
// tests pass shorter waits. None throws; each wipes what it held before it returns.

#include "poscomm/inquiry/koi_inquiry_response.h"
#include "poscomm/net/exchange_timing.h"
#include "poscomm/util/call_trace.h"

namespace poscomm {

// Parameters of Qel_KOIInquiryTransaction, by name.
struct KOIInquiryArgs {
    const char* hostip;
    const char* ownip;
    const char* port;
    const char* mid;
    const char* tid;
    const char* ccno;
    char* ApprovedCode;                      // 2
    char* CampMessageCount;                  // 4
    char* CampRecord[kCampaignRecordSlots];  // 121 each
    char* ResponseCode;                      // 5
    char* ResponseText;                      // 2046
};

// Parameters of Qel_VFTTransaction_KOI, by name.
struct VFTTransactionArgs {
    const char* hostip;
    const char* ownip;
    const char* port;
    const char* mid;
    const char* tid;
    const char* vftkind;
    const char* ccno;
    const char* expdate;
    const char* cvc;
    const char* extField;
    const char* vftcode;
    const char* amount;
    const char* CurrencyCode;
    char* instnumber;  // in/out for the inquiry (3)
    const char* orderid;
    const char* koicode;
    char* hostlogkey;  // in/out (19)
    char* authcode;    // in/out (7)
    char* ApprovedCode;
    char* InstNumber;
    char* InstAmount;
    char* Point;
    char* PointTL;
    char* TPPoint;
    char* TPPointTL;
    char* VFTAmount;
    char* VFTRate;
    char* VFTDayCount;
    char* ResponseCode;
    char* ResponseText;
};

int RunKOIInquiry(const KOIInquiryArgs& args, const ExchangeTiming& timing,
                  const CallTrace& trace = CallTrace()) noexcept;
int RunVFTTransaction(const VFTTransactionArgs& args, const ExchangeTiming& timing,
                      const CallTrace& trace = CallTrace()) noexcept;

}  // namespace poscomm

#endif
