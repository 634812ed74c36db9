#ifndef POSHOST_CARD_REQUEST_H
#define POSHOST_CARD_REQUEST_H

// The host's reader of the card and point requests that the terminal sends
// without a length header: STX, the fields, ETX, LRC. The layouts are tables
// in card_request.cpp.

#include <string>

namespace poshost {

enum class CardMessage {
    Authorisation,  // processing codes "74" and "53"
    Sale,           // "83"
    Capture,        // "73" and "55"
    Return,         // "63" and "65"
    Reversal,       // the card reversal
    PointUsage,     // "PNTU"
    PointInquiry,   // "PNTI"
    PointReturn,    // "PNTR"
    PointVoid,      // "PNTV" sent as a point transaction: it carries no reference
    PointReversal,  // the point reversal
};

const char* CardMessageName(CardMessage message);

struct CardRequest {
    CardMessage message = CardMessage::Authorisation;
    int kind = 2;  // 2 card, 4 card reversal, 6 point, 7 point reversal
    std::string mid, tid, reqno;
    std::string processingCode;  // kind 2; the reversal code for kind 4
    bool campaignFlag = false, extensionFlag = false, extraPointFlag = false,
         multiplierFlag = false, verificationFlag = false;
    std::string ccno, expdate, cvc;  // secrets: wiped by the destructor
    std::string amount;              // twelve digits
    std::string instalments;         // two digits
    std::string authcode, multpoint, extpoint;
    std::string hostlogkey, orderid, extField, currency, koicode, versionText;
    std::string pointtype;
    std::string reference;  // kinds 4 and 7
    bool referenceIsOrderId = false;

    CardRequest() = default;
    CardRequest(const CardRequest&) = default;
    CardRequest& operator=(const CardRequest&) = default;
    ~CardRequest();
};

// message holds STX through LRC. False with a reason when the bytes are not a
// card or point request of a known layout.
bool ParseCardRequest(const std::string& message, CardRequest& request, std::string& error);

}  // namespace poshost

#endif
