#ifndef POSCOMM_INQUIRY_VFT_SALE_RESPONSE_H
#define POSCOMM_INQUIRY_VFT_SALE_RESPONSE_H

// The host's answer to a VFT sale, reversal or "66": the echo of the
// request, a response code, eight flags that say which groups follow, and for
// an approval its authorisation code and host log key. Groups, in this wire
// order: plan (flag 4), instalments (flag 1), points (flag 2), text (flag 3).
//
// The constructor reads a received frame in place; when its length field is
// not four digits nothing is read and GetFailure() is 301 (without text).

#include "poscomm/util/failure.h"

namespace poscomm {

class CVFTSaleResponse {
  public:
    struct Fields {
        char tag[6 + 1];  // "VFTONL" when the answer carries it
        char hostEcho[8 + 1];
        char transSeqNo[4 + 1];
        char ResponseCode[2 + 1];
        char authcode[6 + 1];
        char hostlogkey[18 + 1];
        char InstNumber[2 + 1];
        char InstAmount[12 + 1];
        char Point[8 + 1];
        char PointTL[12 + 1];
        char TPPoint[8 + 1];
        char TPPointTL[12 + 1];
        char ResponseText[120 + 1];
        char VFTAmount[12 + 1];
        char VFTRate[6 + 1];
        char VFTDayCount[4 + 1];
        char flags[8 + 1];
    };

    CVFTSaleResponse(const char* bytes, int count);
    ~CVFTSaleResponse();

    // No failure, or 301 when the answer could not be read.
    const Failure& GetFailure() const { return failure; }
    bool IsApproved() const;  // ResponseCode "00" or "SA"
    const Fields& GetFields() const { return f; }

  private:
    Fields f;
    Failure failure;
};

}  // namespace poscomm

#endif
