#ifndef POSCOMM_INQUIRY_VFT_SALE_REQUEST_H
#define POSCOMM_INQUIRY_VFT_SALE_REQUEST_H

// The VFT sale request and its relatives: a sale on an instalment plan
// ("54"), the reversal of such a sale ("75") and the operation "66" that
// refers to an earlier sale and may carry an amount. The constructor checks
// and normalises the texts and throws CTARVIXReqException on the first failed
// check; WriteFrame then lays out the frame where the caller needs it.

#include <string>

#include "poscomm/framing/framing.h"
#include "poscomm/util/check_rule.h"

namespace poscomm {

class CVFTSaleRequest {
  public:
    // The texts as checked and sent. Each buffer is one character wider than
    // its wire field, so that a longer text fails its field's check instead of
    // being cut into another value; only the currency is cut to its two
    // characters.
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
        int cvcPresent;
        int extFieldPresent;
        int orderidPresent;
        int hostlogkeyPresent;
        int authcodePresent;
        char flags[8 + 1];  // 1 extField, 2 cvc, 3 order id, 4 KOI code; 5 to 8 "N"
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

    // Writes the frame into buffer (capacity bytes, zeroed behind the frame);
    // its length, or 0 when it does not fit (the buffer is then wiped).
    int WriteFrame(unsigned char* buffer, int capacity) const;

    const Fields& GetFields() const { return f; }

  private:
    // The checks of the transaction code's kind, in order: 0 when all hold,
    // else the first failure's code, with its text in errorText.
    Failure Check();
    void Wipe();

    Fields f;

    static const CheckRule<CVFTSaleRequest> kCommonChecks[];
    static const CheckRule<CVFTSaleRequest> kSaleChecks[];
    static const CheckRule<CVFTSaleRequest> kOrderReferenceChecks[];
    static const CheckRule<CVFTSaleRequest> kHostLogKeyChecks[];
};

}  // namespace poscomm

#endif
