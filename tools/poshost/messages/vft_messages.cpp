#include "tools/poshost/messages/vft_messages.h"

#include "tools/poshost/messages/field_table.h"
#include "tools/poshost/wire/length_frame.h"
#include "tools/poshost/wire/secure_wipe.h"

namespace poshost {
namespace {

using K = FieldKind;

const Layout kVftInquiryRequest = {
    {"tag", 4, K::Constant, "VFTS"}, {"mid", 10, K::Number},    {"tid", 8, K::Number},
    {"transSeqNo", 4, K::Number},    {"ccno", 16, K::Number},   {"instnumber", 2, K::Number},
    {"vftcode", 4, K::Text},         {"amount", 12, K::Number},
};

const Layout kVftInquiryAnswerHead = {
    {"hostEcho", 8, K::Text},
    {"transSeqNo", 4, K::Number},
    {"responseCode", 2, K::Text},
};
const Layout kVftInquiryPlan = {
    {"instnumber", 2, K::Number}, {"instAmount", 12, K::Number}, {"vftAmount", 12, K::Number},
    {"vftRate", 6, K::Number},    {"vftDayCount", 4, K::Number},
};
const Layout kVftInquiryRefusal = {{"text", 120, K::Text}};

// The sale family: a fixed head, then fields that the flags and the
// transaction code bring in.
const Layout kVftSaleHead = {
    {"tag", 4, K::Constant, "VFTO"},
    {"mid", 10, K::Number},
    {"tid", 8, K::Number},
    {"transSeqNo", 4, K::Number},
    {"transactionCode", 2, K::Number},
    {"vftcode", 4, K::Text},
    {"flags", 8, K::Text},
    {"ccno", 27, K::Text},
    {"separator", 1, K::Constant, "="},
    {"expdate", 4, K::Number},
};
const Layout kVftCvc = {{"cvc", 3, K::Number}};           // flag 2
const Layout kVftExtField = {{"extField", 24, K::Text}};  // flag 1
const Layout kVftAmounts = {
    {"amount", 12, K::Number},
    {"currency", 2, K::Text},
    {"instnumber", 2, K::Text},  // "XX" outside the sale
};
const Layout kVftOrder = {{"orderid", 24, K::Text}};  // flag 3
const Layout kVftReference = {
    {"hostlogkey", 18, K::Text},
    {"authcode", 6, K::Text},
};
const Layout kVftKoi = {{"koicode", 1, K::Number}};  // flag 4

// The sale family's answer: the echo, then the groups in wire order.
const Layout kVftSaleTag = {{"tag", 6, K::Constant, "VFTONL"}};
const Layout kVftSaleEcho = {
    {"hostEcho", 8, K::Text},
    {"transSeqNo", 4, K::Number},
    {"responseCode", 2, K::Text},
    {"flags", 8, K::Text},
};
const Layout kVftSaleApproval = {{"authcode", 6, K::Text}, {"hostlogkey", 18, K::Text}};
const Layout kVftSalePlan = {
    {"vftAmount", 12, K::Number}, {"vftRate", 6, K::Number}, {"vftDayCount", 4, K::Number}};
const Layout kVftSaleInstalments = {{"instnumber", 2, K::Number}, {"instAmount", 12, K::Number}};
const Layout kVftSalePoints = {{"point", 8, K::Number},
                               {"pointTL", 12, K::Number},
                               {"tpPoint", 8, K::Number},
                               {"tpPointTL", 12, K::Number}};
const Layout kVftSaleText = {{"text", 120, K::Text}};

// A group of the answer, the flag it sets (1 to 4) and whether its fields
// are figures.
struct SaleGroup {
    const Layout* layout;
    std::size_t flag;
    bool figures;
};
const SaleGroup kVftSaleGroups[] = {
    {&kVftSalePlan, 4, true},
    {&kVftSaleInstalments, 1, true},
    {&kVftSalePoints, 2, true},
    {&kVftSaleText, 3, false},
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Letters and digits of plain ASCII, whatever the locale.
bool IsAlnumText(const std::string& text) {
    for (char c : text)
        if (!IsDigit(c) && !(c >= 'A' && c <= 'Z') && !(c >= 'a' && c <= 'z')) return false;
    return true;
}

bool IsDigitText(const std::string& text) {
    for (char c : text)
        if (!IsDigit(c)) return false;
    return true;
}

bool Flag(const std::string& flags, std::size_t position) {
    return flags.size() >= position && flags[position - 1] == 'Y';
}

}  // namespace

VftInquiryRequest::~VftInquiryRequest() {
    SecureWipe(&ccno[0], ccno.size());
}

VftSaleRequest::~VftSaleRequest() {
    SecureWipe(&ccno[0], ccno.size());
    SecureWipe(&expdate[0], expdate.size());
    SecureWipe(&cvc[0], cvc.size());
}

bool ParseVftInquiryRequest(const std::string& frame, VftInquiryRequest& r, std::string& error) {
    std::string payload;
    if (!LengthFramePayload(frame, payload)) {
        error = "bad length header";
        return false;
    }
    FieldValues v;
    std::size_t at = 0;
    bool read = ReadFields(kVftInquiryRequest, payload, at, v, error);
    if (read && at != payload.size()) {
        error = "unexpected length";
        read = false;
    }
    r.mid = v["mid"];
    r.tid = v["tid"];
    r.transSeqNo = v["transSeqNo"];
    r.ccno = v["ccno"];
    r.instnumber = v["instnumber"];
    r.vftcode = v["vftcode"];
    r.amount = v["amount"];
    SecureWipe(&v["ccno"][0], v["ccno"].size());
    SecureWipe(&payload[0], payload.size());
    return read;
}

bool ParseVftSaleRequest(const std::string& frame, VftSaleRequest& r, std::string& error) {
    std::string payload;
    if (!LengthFramePayload(frame, payload)) {
        error = "bad length header";
        return false;
    }
    FieldValues v;
    std::size_t at = 0;
    bool read = ReadFields(kVftSaleHead, payload, at, v, error);
    const std::string flags = v["flags"];
    const std::string code = v["transactionCode"];
    if (read && Flag(flags, 2)) read = ReadFields(kVftCvc, payload, at, v, error);
    if (read && Flag(flags, 1)) read = ReadFields(kVftExtField, payload, at, v, error);
    if (read) read = ReadFields(kVftAmounts, payload, at, v, error);
    if (read && Flag(flags, 3)) read = ReadFields(kVftOrder, payload, at, v, error);
    // Without an order id a reversal or "66" names its transaction by host
    // log key and authorisation code; there is no flag for them.
    if (read && code != "54" && !Flag(flags, 3))
        read = ReadFields(kVftReference, payload, at, v, error);
    if (read && Flag(flags, 4)) read = ReadFields(kVftKoi, payload, at, v, error);
    if (read && at != payload.size()) {
        error = "unexpected length";
        read = false;
    }
    r.mid = v["mid"];
    r.tid = v["tid"];
    r.transSeqNo = v["transSeqNo"];
    r.transactionCode = code;
    r.vftcode = v["vftcode"];
    r.flags = flags;
    r.ccno = Trimmed(v["ccno"]);
    r.expdate = v["expdate"];
    r.cvc = v["cvc"];
    r.extField = Trimmed(v["extField"]);
    r.amount = v["amount"];
    r.currency = v["currency"];
    r.instnumber = v["instnumber"];
    r.orderid = v["orderid"];
    r.hostlogkey = v["hostlogkey"];
    r.authcode = v["authcode"];
    r.koicode = v["koicode"];
    for (const char* secret : {"ccno", "cvc", "expdate"})
        SecureWipe(&v[secret][0], v[secret].size());
    SecureWipe(&payload[0], payload.size());
    return read;
}

std::string BuildVftInquiryAnswer(const VftInquiryAnswer& a) {
    std::string payload;
    WriteFields(
        kVftInquiryAnswerHead,
        {{"hostEcho", a.hostEcho}, {"transSeqNo", a.transSeqNo}, {"responseCode", a.responseCode}},
        payload);
    if (a.responseCode == "00") {
        WriteFields(kVftInquiryPlan,
                    {{"instnumber", a.instnumber},
                     {"instAmount", a.instAmount},
                     {"vftAmount", a.vftAmount},
                     {"vftRate", a.vftRate},
                     {"vftDayCount", a.vftDayCount}},
                    payload);
    } else {
        WriteFields(kVftInquiryRefusal, {{"text", a.text}}, payload);
    }
    return LengthFramed(payload);
}

std::string BuildVftSaleAnswer(const VftSaleAnswer& a) {
    const auto cut = [](const std::string& value, std::size_t width) {
        return value.substr(0, width);
    };
    FieldValues v = {
        {"hostEcho", cut(a.hostEcho, 8)},
        {"transSeqNo", cut(a.transSeqNo, 4)},
        {"responseCode", cut(a.responseCode, 2)},
        {"authcode", cut(a.authcode, 6)},
        {"hostlogkey", cut(a.hostlogkey, 18)},
        {"vftAmount", cut(a.vftAmount, 12)},
        {"vftRate", cut(a.vftRate, 6)},
        {"vftDayCount", cut(a.vftDayCount, 4)},
        {"instnumber", cut(a.instnumber, 2)},
        {"instAmount", cut(a.instAmount, 12)},
        {"point", cut(a.point, 8)},
        {"pointTL", cut(a.pointTL, 12)},
        {"tpPoint", cut(a.tpPoint, 8)},
        {"tpPointTL", cut(a.tpPointTL, 12)},
        {"text", cut(a.text, 120)},
    };
    std::string flags = "NNNNNNNN";
    for (const SaleGroup& group : kVftSaleGroups) {
        for (const FieldSpec& field : *group.layout) {
            std::string& value = v[field.name];
            if (!value.empty()) flags[group.flag - 1] = 'Y';
        }
    }
    v["flags"] = flags;
    const std::string& code = v["responseCode"];
    const bool approved = code == "00" || code == "SA";
    if (approved && (v["authcode"].size() != 6 || !IsAlnumText(v["authcode"]) ||
                     v["hostlogkey"].size() != 18 || !IsAlnumText(v["hostlogkey"])))
        return std::string();

    std::string payload;
    if (a.tagged) WriteFields(kVftSaleTag, v, payload);
    WriteFields(kVftSaleEcho, v, payload);
    if (approved) WriteFields(kVftSaleApproval, v, payload);
    for (const SaleGroup& group : kVftSaleGroups) {
        if (!Flag(flags, group.flag)) continue;
        if (group.figures) {
            // A figure left out of a group that goes out is zero.
            for (const FieldSpec& field : *group.layout) {
                std::string& value = v[field.name];
                if (value.empty()) value = "0";
                if (!IsDigitText(value)) return std::string();
            }
        }
        WriteFields(*group.layout, v, payload);
    }
    return LengthFramed(payload);
}

}  // namespace poshost
