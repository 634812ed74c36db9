#ifndef POSCOMM_TESTS_E2E_CARD_CALL_H
#define POSCOMM_TESTS_E2E_CARD_CALL_H

// What the card and point tests share: the terminal's settings, the host
// simulator's documented test cards, and the caller's output buffers.

#include <cstring>
#include <string>

#include "poscomm/card/card_transaction.h"

namespace poscomm_test {

// Merchant, terminal and card data of the tests; the cards are poshost's
// documented test cards.
constexpr char kMid[] = "1234567890";
constexpr char kTid[] = "12345678";
constexpr char kExpiry[] = "3012";
constexpr char kCvc[] = "123";
constexpr char kApprovedCard[] = "4938410000000018";
constexpr char kDeclinedCard[] = "4938410000000059";   // 05 DO NOT HONOUR
constexpr char kReferralCard[] = "4938410000001016";   // answer code 01, CALL YOUR BANK
constexpr char kHostErrorCard[] = "4938410000002006";  // TVXERR, two entries
constexpr char kCampaignCard[] = "4938410000003004";   // campaign blocks 1 and 4
constexpr char kSilenceCard[] = "4938410000009019";    // no answer
constexpr char kCloseCard[] = "4938410000009027";      // closes without an answer
constexpr char kSplitCard[] = "4938410000009035";      // answer in two segments
constexpr char kBadLrcCard[] = "4938410000009043";     // wrong LRC
constexpr char kDelayCard[] = "4938410000009050";      // answer after a delay

// The key text of the plain mode: the terminal's own address, which poshost
// tries first.
constexpr char kPlainKey[] = "127.0.0.1";

// A fresh 24-character order id per call.
inline std::string NextOrderId() {
    static int counter = 0;
    char text[32];
    std::snprintf(text, sizeof text, "ORDER-%018d", ++counter);
    return text;
}

// The caller's buffers, at the exports' minimum sizes, each holding a marker
// text so that a test sees whether the call wrote it.
struct Outputs {
    char ApprovedCode[2];
    char ResponseText[101];
    char ResponseCode[5];
    char authcode[7];
    char hostlogkey[19];
    char InstNumber[3];
    char InstAmount[13];
    char extReply[11];
    char message[4][121];
    char Point[10];
    char PointTL[13];
    char TPPoint[10];
    char TPPointTL[13];

    Outputs() {
        std::strcpy(ApprovedCode, "-");
        std::strcpy(ResponseText, "untouched");
        std::strcpy(ResponseCode, "----");
        std::strcpy(authcode, "");
        std::strcpy(hostlogkey, "");
        std::strcpy(InstNumber, "--");
        std::strcpy(InstAmount, "--");
        std::strcpy(extReply, "--");
        for (auto& m : message) std::strcpy(m, "wanted");
        std::strcpy(Point, "--");
        std::strcpy(PointTL, "--");
        std::strcpy(TPPoint, "--");
        std::strcpy(TPPointTL, "--");
    }
};

// The card driver's outputs pointing into the caller's buffers (the optional
// blocks left out).
inline poscomm::CardTransactionOutputs DriverOutputs(Outputs& o) {
    poscomm::CardTransactionOutputs out;
    out.ApprovedCode = o.ApprovedCode;
    out.ResponseText = o.ResponseText;
    out.ResponseCode = o.ResponseCode;
    out.Authcode = o.authcode;
    out.Hostlogkey = o.hostlogkey;
    out.InstNumber = o.InstNumber;
    out.InstAmount = o.InstAmount;
    out.Point = o.Point;
    out.PointTL = o.PointTL;
    out.TPPoint = o.TPPoint;
    out.TPPointTL = o.TPPointTL;
    return out;
}

}  // namespace poscomm_test

#endif
