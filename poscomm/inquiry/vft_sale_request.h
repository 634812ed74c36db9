#ifndef POSCOMM_INQUIRY_VFT_SALE_REQUEST_H
#define POSCOMM_INQUIRY_VFT_SALE_REQUEST_H

// The VFT sale request and its relatives: a sale on an instalment plan
// ("54"), the reversal of such a sale ("75") and the operation "66" that
// refers to an earlier sale and may carry an amount. The constructor copies
// the texts and runs the checks of the transaction code's kind; the first
// failure is kept (GetFailure). WriteFrame then lays out the frame where the
// caller needs it.

#include "poscomm/util/failure.h"

namespace poscomm {

class CVFTSaleRequest {
  public:
    // The texts as given, each cut to its buffer. Each buffer is one
    // character wider than its wire field, so that a longer text fails its
    // field's check instead of being cut into another value; only the
    // currency is cut to its two characters.
    struct Fields {
        char mid[10 + 2];
        char tid[8 + 2];
        char transSeqNo[4 + 2];
        char transactionCode[2 + 2];
        char ccno[27 + 2];  // sent space-padded to 27
        char expdate[4 + 2];
        char extField[24 + 2];
        char CurrencyCode[2 + 1];
        char amount[12 + 2];
        char koicode[1 + 2];
        char orderid[24 + 2];
        char hostlogkey[24 + 2];  // 18-character host log key, or for "75" an order id
        char cvc[3 + 2];
        char instnumber[2 + 2];
        char authcode[6 + 2];
        char vftcode[4 + 2];
    };

    CVFTSaleRequest(const char* mid, const char* tid, const char* transSeqNo,
                    const char* transactionCode, const char* ccno, const char* expdate,
                    const char* cvc, const char* extField, const char* instnumber,
                    const char* vftcode, const char* amount, const char* CurrencyCode,
                    const char* orderid, const char* koicode, const char* hostlogkey,
                    const char* authcode);
    ~CVFTSaleRequest();
    CVFTSaleRequest(const CVFTSaleRequest&) = delete;
    CVFTSaleRequest& operator=(const CVFTSaleRequest&) = delete;

    // The first check that failed, its code and text; or none.
    const Failure& GetFailure() const { return failure; }

    // Writes the frame into buffer (capacity bytes, zeroed behind the frame);
    // its length, or 0 when a check failed or it does not fit (the buffer is
    // then wiped).
    int WriteFrame(unsigned char* buffer, int capacity) const;

  private:
    Fields f;
    Failure failure;
};

}  // namespace poscomm

#endif
