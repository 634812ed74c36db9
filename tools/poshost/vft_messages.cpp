/*
 * Reads two VFT requests out of their length-framed bytes and writes the answer to the inquiry.
 * Layout tables describe the messages, and ReadFields walks them in order with one position
 * carried from table to table. For the sale family, the flags and the transaction code in the head
 * decide which tables follow. The parsers wipe the card data in their working copies, and the
 * request structs wipe their own when destroyed.
 */
#include "tools/poshost/vft_messages.h"

#include "poscomm/util/util.h"
#include "tools/poshost/field_table.h"
#include "tools/poshost/length_frame.h"

namespace poshost {
namespace {

using K = FieldKind;

// The widths add up to 60 characters; changing one moves each field behind it.
const Layout kVftInquiryRequest = {
    {"tag", 4, K::Constant, "VFTS"},
    {"mid", 10, K::Number},
    {"tid", 8, K::Number},
    {"transSeqNo", 4, K::Number},
    {"ccno", 16, K::Number},
    {"instnumber", 2, K::Number},
    {"vftcode", 4, K::Text},
    {"amount", 12, K::Number},
};

// Response code "00" brings the plan (36 characters) behind this head, another code the refusal
// text (120).
const Layout kVftInquiryAnswerHead = {
    {"hostEcho", 8, K::Text},
    {"transSeqNo", 4, K::Number},
    {"responseCode", 2, K::Text},
};
const Layout kVftInquiryPlan = {
    {"instnumber", 2, K::Number},
    {"instAmount", 12, K::Number},
    {"vftAmount", 12, K::Number},
    {"vftRate", 6, K::Number},
    {"vftDayCount", 4, K::Number},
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
const Layout kVftCvc = {{"cvc", 3, K::Number}};                // flag 2
const Layout kVftExtField = {{"extField", 24, K::Text}};       // flag 1
const Layout kVftAmounts = {
    {"amount", 12, K::Number},
    {"currency", 2, K::Text},
    {"instnumber", 2, K::Text},  // "XX" outside the sale
};
const Layout kVftOrder = {{"orderid", 24, K::Text}};           // flag 3
const Layout kVftReference = {
    {"hostlogkey", 18, K::Text},
    {"authcode", 6, K::Text},
};
const Layout kVftKoi = {{"koicode", 1, K::Number}};            // flag 4

// Positions count from 1, so flag 2 of "NYNNNNNN" is the character at index 1; position 0 is not
// allowed. A text too short for the position counts as not set.
bool Flag(const std::string& flags, std::size_t position) {
    return flags.size() >= position && flags[position - 1] == 'Y';
}

}  // namespace

// The body runs before the members are destroyed, while the characters can still be reached.
VftInquiryRequest::~VftInquiryRequest() { poscomm::SecureWipe(&ccno[0], ccno.size()); }

VftSaleRequest::~VftSaleRequest() {
    poscomm::SecureWipe(&ccno[0], ccno.size());
    poscomm::SecureWipe(&expdate[0], expdate.size());
    poscomm::SecureWipe(&cvc[0], cvc.size());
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
    // Bytes left over refuse the frame even though each field was read.
    if (read && at != payload.size()) {
        error = "unexpected length";
        read = false;
    }
    // Copied out even after a failed read, so the caller must go by the return value and not by
    // filled fields.
    r.mid = v["mid"];
    r.tid = v["tid"];
    r.transSeqNo = v["transSeqNo"];
    r.ccno = v["ccno"];
    r.instnumber = v["instnumber"];
    r.vftcode = v["vftcode"];
    r.amount = v["amount"];
    // The frame is const and stays with the caller; the wiping here is for the copies in v and
    // payload.
    poscomm::SecureWipe(&v["ccno"][0], v["ccno"].size());
    poscomm::SecureWipe(&payload[0], payload.size());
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
    // Taken from the head because they steer the rest of the reading; if the head failed, the
    // tests of read skip the later tables.
    const std::string flags = v["flags"];
    const std::string code = v["transactionCode"];
    // These steps follow the order on the wire, where flag 2's field comes before flag 1's. Code
    // "54" with flags "NYNNNNNN" makes 72 + 3 + 16 = 91 characters; another code with the same
    // flags adds the 24 of kVftReference, which makes 115.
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
    // A failed read comes through here too, so what it had already taken in is wiped as well.
    for (const char* secret : {"ccno", "cvc", "expdate"})
        poscomm::SecureWipe(&v[secret][0], v[secret].size());
    poscomm::SecureWipe(&payload[0], payload.size());
    return read;
}

std::string BuildVftInquiryAnswer(const VftInquiryAnswer& a) {
    std::string payload;
    WriteFields(kVftInquiryAnswerHead, {{"hostEcho", a.hostEcho}, {"transSeqNo", a.transSeqNo},
                                        {"responseCode", a.responseCode}}, payload);
    // The code alone chooses the second part: plan values set beside a refusal are not sent, nor
    // is a text beside "00".
    if (a.responseCode == "00") {
        WriteFields(kVftInquiryPlan, {{"instnumber", a.instnumber},
                                      {"instAmount", a.instAmount},
                                      {"vftAmount", a.vftAmount},
                                      {"vftRate", a.vftRate},
                                      {"vftDayCount", a.vftDayCount}}, payload);
    } else {
        WriteFields(kVftInquiryRefusal, {{"text", a.text}}, payload);
    }
    return LengthFramed(payload);
}

}  // namespace poshost
