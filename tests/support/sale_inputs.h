#ifndef POSCOMM_TESTS_SUPPORT_SALE_INPUTS_H
#define POSCOMM_TESTS_SUPPORT_SALE_INPUTS_H

// A sale through the card driver with the fields that the tests leave as they
// are: the host simulator's approved test card, 15.00 TL, no instalments, no
// points. A test sets the key text, the port and whatever its case is about.

#include "poscomm/api/version_text.h"
#include "poscomm/card/card_transaction.h"

namespace poscomm_test {

inline poscomm::CardTransactionInputs SaleInputs(const char* ownip, const char* port,
                                                 const char* mid) {
    poscomm::CardTransactionInputs in;
    in.ownip = ownip;
    in.hostip = "127.0.0.1";
    in.port = port;
    in.mid = mid;
    in.tid = "12345678";
    in.ccno = "4938410000000018";
    in.expdate = "3012";
    in.extField = "";
    in.amount = "1500";
    in.authcode = "";
    in.trancode = "5";
    in.cvc = "123";
    in.instnumber = "0";
    in.orderid = "ORDER-000000000000000001";
    in.hostlogkey = "";
    in.reqno = "001";
    in.multpoint = "00";
    in.extpoint = "000000";
    in.CurrencyCode = "TL";
    in.koicode = "";
    in.versionText = poscomm::VersionText();
    return in;
}

}  // namespace poscomm_test

#endif
