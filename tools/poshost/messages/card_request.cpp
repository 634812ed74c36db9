#include "tools/poshost/messages/card_request.h"

#include <algorithm>

#include "tools/poshost/messages/field_table.h"
#include "tools/poshost/messages/field_trace.h"
#include "tools/poshost/wire/frame_bytes.h"
#include "tools/poshost/wire/secure_wipe.h"

namespace poshost {
namespace {

using K = FieldKind;

// Card transaction, offsets 0 to 125; the tail depends on the processing code.
const Layout kCardHead = {
    {"stx", 1, K::Constant, "\x02"}, {"mid", 10, K::Number},
    {"tid", 8, K::Number},           {"reqno", 3, K::Number},
    {"class", 1, K::Constant, "W"},  {"processingCode", 2, K::Number},
    {"marker", 1, K::Constant, "M"}, {"campaignFlag", 1, K::Text},
    {"extensionFlag", 1, K::Text},   {"extraPointFlag", 1, K::Text},
    {"multiplierFlag", 1, K::Text},  {"verificationFlag", 1, K::Text},
    {"ccno", 27, K::Text},
};
// Behind the card number (which a capture may send longer than 27).
const Layout kCardMiddle = {
    {"separator", 1, K::Constant, "="},
    {"expdate", 4, K::Number},
    {"zeros1", 16, K::Constant, "0000000000000000"},
    {"amount", 12, K::Number},
    {"cvc", 3, K::Text},
    {"instalments", 2, K::Number},
    {"authcode", 6, K::Text},
    {"multpoint", 2, K::Number},
    {"extpoint", 6, K::Number},
    {"zeros2", 16, K::Constant, "0000000000000000"},
};
// Tail of captures and returns.
const Layout kReferenceTail = {
    {"hostlogkey", 18, K::Text},
    {"currency", 2, K::Text},
};
const Layout kOrderField = {{"orderid", 24, K::Text}};
const Layout kExtensionField = {{"extField", 24, K::Text}};
const Layout kCurrencyField = {{"currency", 2, K::Text}};
const Layout kVersionField = {{"versionText", 6, K::Text}};

const Layout kReversalHead = {
    {"stx", 1, K::Constant, "\x02"}, {"mid", 10, K::Number},         {"tid", 8, K::Number},
    {"reqno", 3, K::Number},         {"class", 1, K::Constant, "Y"}, {"reversalCode", 2, K::Number},
    {"referenceKind", 1, K::Text},  // "O" order id, "M" host log key
};

const Layout kPointHead = {
    {"stx", 1, K::Constant, "\x02"}, {"pointtype", 4, K::Text}, {"mid", 10, K::Number},
    {"tid", 8, K::Number},           {"reqno", 3, K::Number},
};
// Behind the unpadded card number and expiry date: the amount and the
// reference, then the currency (as the terminal passed it: only a usage
// checks it, so for the others it may be empty) and the version text.
const Layout kPointAmountAndOrder = {
    {"amount", 12, K::Number},
    {"orderid", 24, K::Text},
};
const Layout kPointAmountAndKey = {
    {"amount", 12, K::Number},
    {"hostlogkey", 18, K::Text},
};
const Layout kPointReversalMiddle = {
    {"zeros", 15, K::Constant, "000000000000000"},
    {"referenceKind", 1, K::Text},  // "1" order id, "0" host log key
};

constexpr std::size_t kOrderIdWidth = 24;
constexpr std::size_t kHostLogKeyWidth = 18;
constexpr std::size_t kPointHeadWidth = 26;

bool IsPointType(const std::string& text) {
    return text == "PNTU" || text == "PNTI" || text == "PNTR" || text == "PNTV";
}

// Offset of the ETX that ends the message (the byte before the LRC).
std::size_t EtxOffset(const std::string& message) {
    const auto etx = message.find(static_cast<char>(kETX), 1);
    return etx == std::string::npos ? 0 : etx;
}

bool ParseCard(const std::string& m, std::size_t etx, CardRequest& r, std::string& error) {
    FieldValues v;
    std::size_t at = 0;
    if (!ReadFields(kCardHead, m, at, v, error)) return false;
    // A capture may carry a card number longer than its 27 places: it is
    // written whole and moves the rest of the message.
    const auto separator = m.find('=', at);
    if (separator == std::string::npos || separator > etx) {
        error = "no card-data separator";
        return false;
    }
    v["ccno"] += m.substr(at, separator - at);
    at = separator;
    if (!ReadFields(kCardMiddle, m, at, v, error)) return false;

    r.kind = 2;
    r.mid = v["mid"];
    r.tid = v["tid"];
    r.reqno = v["reqno"];
    r.processingCode = v["processingCode"];
    r.campaignFlag = v["campaignFlag"] == "Y";
    r.extensionFlag = v["extensionFlag"] == "Y";
    r.extraPointFlag = v["extraPointFlag"] == "Y";
    r.multiplierFlag = v["multiplierFlag"] == "Y";
    r.verificationFlag = v["verificationFlag"] == "Y";
    r.ccno = Trimmed(v["ccno"]);
    r.expdate = v["expdate"];
    r.amount = v["amount"];
    r.cvc = v["cvc"];
    r.instalments = v["instalments"];
    r.authcode = Trimmed(v["authcode"]);
    r.multpoint = v["multpoint"];
    r.extpoint = v["extpoint"];
    SecureWipe(&v["ccno"][0], v["ccno"].size());
    SecureWipe(&v["cvc"][0], v["cvc"].size());

    const std::string& code = r.processingCode;
    if (code == "73" || code == "55" || code == "63" || code == "65") {
        r.message = (code == "73" || code == "55") ? CardMessage::Capture : CardMessage::Return;
        if (!ReadFields(kReferenceTail, m, at, v, error)) return false;
        r.hostlogkey = Trimmed(v["hostlogkey"]);
        r.currency = v["currency"];
    } else if (code == "74" || code == "53" || code == "83") {
        r.message = code == "83" ? CardMessage::Sale : CardMessage::Authorisation;
        if (!ReadFields(kOrderField, m, at, v, error)) return false;
        r.orderid = v["orderid"];
        if (r.extensionFlag) {
            // At least 24 places; a longer field is written whole and ends
            // where the currency ("TL" or "YT") begins: right before the
            // version text, or before the campaign code.
            std::size_t end = at + LayoutWidth(kExtensionField);
            const std::size_t version = etx >= 8 ? etx - 8 : 0;
            if (!r.campaignFlag) {
                end = std::max(end, version);
            } else {
                for (std::size_t p = version; p > end; --p) {
                    if (m.compare(p, 2, "TL") == 0 || m.compare(p, 2, "YT") == 0) {
                        end = p;
                        break;
                    }
                }
            }
            if (end > etx) {
                error = "message ends inside extField";
                return false;
            }
            r.extField = Trimmed(m.substr(at, end - at));
            TraceRead("extField", at, std::string_view(m).substr(at, end - at));
            at = end;
        }
        if (!ReadFields(kCurrencyField, m, at, v, error)) return false;
        r.currency = v["currency"];
        // The campaign code has no width of its own: it fills the room between
        // the currency and the six-character version text.
        const std::size_t version = etx >= LayoutWidth(kVersionField) ? etx - 6 : 0;
        if (version < at) {
            error = "message ends inside versionText";
            return false;
        }
        r.koicode = m.substr(at, version - at);
        if (!r.koicode.empty()) TraceRead("koicode", at, r.koicode);
        if (!r.campaignFlag && !r.koicode.empty()) {
            error = "unexpected text before versionText";
            return false;
        }
        at = version;
        if (!ReadFields(kVersionField, m, at, v, error)) return false;
        r.versionText = v["versionText"];
    } else {
        error = "unknown processing code " + code;
        return false;
    }
    if (at != etx) {
        error = "unexpected length";
        return false;
    }
    return true;
}

bool ParseCardReversal(const std::string& m, std::size_t etx, CardRequest& r, std::string& error) {
    FieldValues v;
    std::size_t at = 0;
    if (!ReadFields(kReversalHead, m, at, v, error)) return false;
    r.kind = 4;
    r.message = CardMessage::Reversal;
    r.mid = v["mid"];
    r.tid = v["tid"];
    r.reqno = v["reqno"];
    r.processingCode = v["reversalCode"];
    const std::string& kindText = v["referenceKind"];
    r.referenceIsOrderId = kindText == "O";
    if (!r.referenceIsOrderId && kindText != "M") {
        error = "unknown reference kind";
        return false;
    }
    r.reference = m.substr(at, etx - at);
    TraceRead("reference", at, r.reference);
    const std::size_t width = r.referenceIsOrderId ? kOrderIdWidth : kHostLogKeyWidth;
    if (r.reference.size() != width) {
        error = "reference of unexpected length";
        return false;
    }
    return true;
}

bool ParsePoint(const std::string& m, std::size_t etx, CardRequest& r, std::string& error) {
    FieldValues v;
    std::size_t at = 0;
    if (!ReadFields(kPointHead, m, at, v, error)) return false;
    r.pointtype = v["pointtype"];
    r.mid = v["mid"];
    r.tid = v["tid"];
    r.reqno = v["reqno"];

    // The point reversal: fifteen zeros, the reference kind, the reference.
    FieldValues reversal;
    std::size_t middle = at;
    std::string ignored;
    if (ReadFields(kPointReversalMiddle, m, middle, reversal, ignored)) {
        const std::string& kindText = reversal["referenceKind"];
        const std::size_t width = kindText == "1" ? kOrderIdWidth : kHostLogKeyWidth;
        if ((kindText == "0" || kindText == "1") && etx == middle + width) {
            r.kind = 7;
            r.message = CardMessage::PointReversal;
            r.referenceIsOrderId = kindText == "1";
            r.reference = m.substr(middle, width);
            TraceRead("reference", middle, r.reference);
            return true;
        }
    }

    r.kind = 6;
    const bool byKey = r.pointtype == "PNTR";
    const Layout& fixed = byKey ? kPointAmountAndKey : kPointAmountAndOrder;
    if (etx < at + LayoutWidth(fixed) + LayoutWidth(kVersionField)) {
        error = "point message too short";
        return false;
    }
    // Counted back from ETX: the version text, then the currency: two
    // characters for a usage, else the letters in front of the version (the
    // reference before them ends in a digit).
    std::size_t versionAt = etx - LayoutWidth(kVersionField);
    std::size_t currencyAt = versionAt;
    if (r.pointtype == "PNTU") {
        currencyAt -= LayoutWidth(kCurrencyField);
    } else {
        while (currencyAt > at + LayoutWidth(fixed) &&
               (m[currencyAt - 1] < '0' || m[currencyAt - 1] > '9'))
            --currencyAt;
    }
    if (currencyAt < at + LayoutWidth(fixed)) {
        error = "point message too short";
        return false;
    }
    std::size_t fixedAt = currencyAt - LayoutWidth(fixed);
    // Card number and expiry date stand unpadded in front of the amount.
    std::string cardData = m.substr(at, fixedAt - at);
    if (cardData.size() >= 4) {
        r.ccno = cardData.substr(0, cardData.size() - 4);
        r.expdate = cardData.substr(cardData.size() - 4);
    } else {
        r.ccno = cardData;
    }
    SecureWipe(&cardData[0], cardData.size());
    TraceRead("ccno", at, r.ccno);
    TraceRead("expdate", at + r.ccno.size(), r.expdate);
    if (!ReadFields(fixed, m, fixedAt, v, error)) return false;
    r.amount = v["amount"];
    r.currency = m.substr(currencyAt, versionAt - currencyAt);
    TraceRead("currency", currencyAt, r.currency);
    if (!ReadFields(kVersionField, m, versionAt, v, error)) return false;
    r.versionText = v["versionText"];
    if (byKey) {
        r.hostlogkey = Trimmed(v["hostlogkey"]);
        r.message = CardMessage::PointReturn;
    } else {
        r.orderid = v["orderid"];
        if (r.pointtype == "PNTU")
            r.message = CardMessage::PointUsage;
        else if (r.pointtype == "PNTI")
            r.message = CardMessage::PointInquiry;
        else
            r.message = CardMessage::PointVoid;
    }
    return true;
}

}  // namespace

const char* CardMessageName(CardMessage message) {
    switch (message) {
        case CardMessage::Authorisation:
            return "auth";
        case CardMessage::Sale:
            return "sale";
        case CardMessage::Capture:
            return "capture";
        case CardMessage::Return:
            return "return";
        case CardMessage::Reversal:
            return "reversal";
        case CardMessage::PointUsage:
            return "point-usage";
        case CardMessage::PointInquiry:
            return "point-inquiry";
        case CardMessage::PointReturn:
            return "point-return";
        case CardMessage::PointVoid:
            return "point-void";
        case CardMessage::PointReversal:
            return "point-reversal";
    }
    return "unknown";
}

CardRequest::~CardRequest() {
    SecureWipe(&ccno[0], ccno.size());
    SecureWipe(&expdate[0], expdate.size());
    SecureWipe(&cvc[0], cvc.size());
}

bool ParseCardRequest(const std::string& message, CardRequest& request, std::string& error) {
    const std::size_t etx = EtxOffset(message);
    if (etx == 0 || message.empty() || message[0] != static_cast<char>(kSTX)) {
        error = "not a framed message";
        return false;
    }
    if (message.size() > 4 && IsPointType(message.substr(1, 4)))
        return ParsePoint(message, etx, request, error);
    if (message.size() > 22 && message[22] == 'Y')
        return ParseCardReversal(message, etx, request, error);
    return ParseCard(message, etx, request, error);
}

}  // namespace poshost
