// The request messages of card and point transactions. Each kind's request
// is one table of its parts in the order they travel, written by the frame
// writer inside a frame without tag and length: STX, the fields, ETX and the
// LRC (exclusive-or of every byte after STX through ETX).

#include <cstring>

#include "poscomm/card/card_texts.h"
#include "poscomm/card/card_transaction.h"
#include "poscomm/cipher/cipher.h"
#include "poscomm/framing/frame_writer.h"
#include "poscomm/util/util.h"

namespace poscomm {

namespace {

using namespace card_texts;

// The values a request is made of: the caller's texts and the codes and
// flags chosen for this transaction, and which optional parts are sent. A
// null value is written as the empty text.
struct RequestValues {
    const char* mid;
    const char* tid;
    const char* reqno;
    const char* pointtype;
    const char* processingCode;
    const char* extraPointFlag;
    const char* multiplierFlag;
    const char* verificationFlag;
    const char* ccno;
    const char* expdate;
    const char* amount;
    const char* cvc;
    const char* instalmentCount;
    const char* authcode;
    const char* multpoint;
    const char* extpoint;
    const char* orderid;
    const char* extField;
    const char* CurrencyCode;
    const char* koicode;
    const char* versionText;
    const char* hostlogkey;
    const char* reversalCode;
    const char* referenceType;
    const char* reference;
    const char* pointAmount;
    const char* pointReference;
    bool campaign;  // the koicode is sent
    bool extended;  // the extension field is sent
    bool cardData;  // the card data, else the earlier transaction's reference
};

using F = MessageField<const RequestValues>;
using V = RequestValues;

// The flags of the card request's optional fields, in flag order.
constexpr F::Condition kOptionalFields[] = {
    [](const V& v) { return v.campaign; },
    [](const V& v) { return v.extended; },
};
constexpr int kCampaignFlag = 0;
constexpr int kExtensionFlag = 1;
constexpr const char* kSixteenZeros = "0000000000000000";

// Offsets count from the frame's STX (offset 0); the frame's ETX and LRC
// follow the last field. A longer text is refused by the checks before the
// layout, but on the rows marked "written whole", which those checks leave
// open.

// The start of every card and card reversal request.
constexpr F kCardRequestStart[] = {
    F::Number("mid", 10, &V::mid),     // 1
    F::Number("tid", 8, &V::tid),      // 11
    F::Number("reqno", 3, &V::reqno),  // 19
};

// The start of every point and point reversal request.
constexpr F kPointRequestStart[] = {
    F::Text("pointtype", 4, &V::pointtype),  // 1: "PNTU", "PNTI", "PNTR" or "PNTV"
    F::Number("mid", 10, &V::mid),           // 5
    F::Number("tid", 8, &V::tid),            // 15
    F::Number("reqno", 3, &V::reqno),        // 23
};

// Card transaction, from offset 22 up to the card data: the same for every
// transaction code.
constexpr F kCardRequestHead[] = {
    F::Marker("W", "W"),                                           // 22
    F::Number("processing code", 2, &V::processingCode),           // 23
    F::Marker("M", "M"),                                           // 25
    F::Flags("campaign and extension flags", 2, kOptionalFields),  // 26
    F::Text("extra-point flag", 1, &V::extraPointFlag),            // 28
    F::Text("multiplier flag", 1, &V::multiplierFlag),             // 29
    F::Text("verification flag", 1, &V::verificationFlag),         // 30
    F::WrittenWhole(F::Text("ccno", 27, &V::ccno)),  // 31: unchecked for "1", "2", "4"
    F::Marker("=", "="),                             // 58
};

// The rest of an authorisation, instalment authorisation or sale ("0", "3",
// "5"): the card data. Offsets move behind the optional fields.
constexpr F kCardDataRequest[] = {
    F::Number("expdate", 4, &V::expdate),                   // 59
    F::Marker("filler", kSixteenZeros),                     // 63
    F::Number("amount", 12, &V::amount),                    // 79
    F::Text("cvc", 3, &V::cvc),                             // 91
    F::Number("instalment count", 2, &V::instalmentCount),  // 94
    F::Marker("no authcode", "      "),                     // 96
    F::Number("multpoint", 2, &V::multpoint),               // 102
    F::Number("extpoint", 6, &V::extpoint),                 // 104
    F::Marker("filler", kSixteenZeros),                     // 110
    F::Text("orderid", 24, &V::orderid),                    // 126
    F::Flagged(F::WrittenWhole(F::Text("extField", 24, &V::extField)), kExtensionFlag,
               kOptionalFields),  // 150; unchecked
    F::Text("CurrencyCode", 2, &V::CurrencyCode),
    F::Flagged(F::Variable("koicode", &V::koicode), kCampaignFlag, kOptionalFields),
    F::Text("versionText", 6, &V::versionText),
};

// The rest of a capture, return or instalment capture ("1", "2", "4"): the
// earlier transaction's host log key and authorisation code.
constexpr F kReferenceRequest[] = {
    F::Marker("no expdate", "0000"),                        // 59
    F::Marker("filler", kSixteenZeros),                     // 63
    F::Number("amount", 12, &V::amount),                    // 79
    F::Marker("no cvc", "000"),                             // 91
    F::Number("instalment count", 2, &V::instalmentCount),  // 94
    F::Text("authcode", 6, &V::authcode),                   // 96
    F::Number("multpoint", 2, &V::multpoint),               // 102
    F::Number("extpoint", 6, &V::extpoint),                 // 104
    F::Marker("filler", kSixteenZeros),                     // 110
    F::Text("hostlogkey", 18, &V::hostlogkey),              // 126
    F::Text("CurrencyCode", 2, &V::CurrencyCode),           // 144
};                                                          // 146: ETX

constexpr F kCardReversalRequest[] = {
    F::Marker("Y", "Y"),                              // 22
    F::Number("reversal code", 2, &V::reversalCode),  // 23
    F::Text("reference type", 1, &V::referenceType),  // 25: "O" order id, "M" host log key
    F::Variable("reference", &V::reference),          // 26: 24 or 18
};

constexpr F kPointRequest[] = {
    F::Variable("ccno", &V::ccno),  // 26
    F::Variable("expdate", &V::expdate),
    F::Number("amount", 12, &V::pointAmount),
    F::Variable("reference", &V::pointReference),  // 24 or 18
    F::Variable("CurrencyCode", &V::CurrencyCode),
    F::WrittenWhole(F::Text("versionText", 6, &V::versionText)),  // unchecked here
};

constexpr F kPointReversalRequest[] = {
    F::Marker("filler", "000000000000000"),           // 26
    F::Text("reference type", 1, &V::referenceType),  // 41: "1" order id, "0" host log key
    F::Variable("reference", &V::reference),          // 42: 24 or 18
};

constexpr int kStx = kFrameHeader[kFrameStxRow].width;
constexpr int kEtx = kFrameHeader[kFrameEtxRow].width;
static_assert(kStx + LayoutWidth(kCardRequestStart) == 22 &&
              kStx + LayoutWidth(kPointRequestStart) == 26);
static_assert(kStx + LayoutWidth(kCardRequestStart) + LayoutWidth(kCardRequestHead) == 59);
static_assert(kStx + LayoutWidth(kCardRequestStart) + LayoutWidth(kCardRequestHead) +
                  LayoutWidth(kReferenceRequest) + kEtx ==
              147);  // the LRC follows

// Processing code of a card transaction; the instalment count it carries
// ("00" or "01" is a single payment) picks the column.
struct ProcessingCode {
    const char* trancode;
    const char* singlePayment;
    const char* instalments;
};

constexpr ProcessingCode kProcessingCodes[] = {
    {"0", "74", "53"},  // authorisation
    {"1", "73", "55"},  // capture
    {"2", "63", "65"},  // return
    {"3", "53", "53"},  // instalment authorisation
    {"4", "55", "55"},  // instalment capture
    {"5", "83", "83"},  // sale
};

struct ReversalCode {
    const char* trancode;
    const char* code;
};

constexpr ReversalCode kReversalCodes[] = {
    {"0", "75"},
    {"5", "75"},
    {"1", "77"},
    {"2", "67"},
};

const char* Flag(bool on) {
    return on ? "Y" : "N";
}

// instnumber has one or two digits (the rules hold it so); its row pads it
// to two. A count of 0 or 1 is a single payment.
const char* ProcessingCodeFor(const char* trancode, const char* instnumber) {
    const bool singlePayment = NumericValue(instnumber) <= 1;
    for (const ProcessingCode& entry : kProcessingCodes)
        if (Equals(trancode, entry.trancode))
            return singlePayment ? entry.singlePayment : entry.instalments;
    return nullptr;
}

const char* ReversalCodeFor(const char* trancode) {
    for (const ReversalCode& entry : kReversalCodes)
        if (Equals(trancode, entry.trancode)) return entry.code;
    return nullptr;
}

// Each kind's request: its start, then its body. The card request is two
// whole tables, one per body, so that each is walked row by row.
constexpr auto kCardDataTransaction = Rows(kCardRequestStart, kCardRequestHead, kCardDataRequest);
constexpr auto kReferenceTransaction = Rows(kCardRequestStart, kCardRequestHead, kReferenceRequest);
constexpr auto kCardReversal = Rows(kCardRequestStart, kCardReversalRequest);
constexpr auto kPointTransaction = Rows(kPointRequestStart, kPointRequest);
constexpr auto kPointReversal = Rows(kPointRequestStart, kPointReversalRequest);

}  // namespace

int CCardTransaction::BuildRequest(const CardTransactionInputs& in, unsigned char* buffer,
                                   size_t capacity) const {
    if (!buffer) return 0;
    // Only the cipher frame travels; the message must fit in it. The writer
    // zeroes the frame, the rest of the buffer is zeroed here.
    const size_t frameSize =
        capacity < kCipherFrameSize ? capacity : static_cast<size_t>(kCipherFrameSize);
    std::memset(buffer + frameSize, 0, capacity - frameSize);
    const auto nothing = [&] {
        std::memset(buffer, 0, frameSize);
        return 0;
    };
    if (!validated) return nothing();

    RequestValues values{};
    values.mid = in.mid;
    values.tid = in.tid;
    values.reqno = in.reqno;
    values.pointtype = in.trancode;
    values.ccno = in.ccno;
    values.expdate = in.expdate;
    values.amount = in.amount;
    values.cvc = in.cvc;
    values.authcode = in.authcode;
    values.multpoint = in.multpoint;
    values.extpoint = in.extpoint;
    values.orderid = in.orderid;
    values.CurrencyCode = in.CurrencyCode;
    values.versionText = in.versionText;
    values.hostlogkey = in.hostlogkey;
    values.reference = reference;

    FrameWriter writer(buffer, static_cast<int>(frameSize), FrameShape::Bare);
    switch (kind) {
        case kKindCardTransaction:
            values.instalmentCount = in.instnumber;
            values.processingCode = ProcessingCodeFor(in.trancode, in.instnumber);
            values.extraPointFlag = Flag(!Equals(in.extpoint, "000000"));
            values.multiplierFlag = Flag(!Equals(in.multpoint, "00"));
            values.verificationFlag = Flag(!Equals(in.cvc, "XXX"));
            values.extField = in.extField;
            values.koicode = in.koicode;
            values.campaign = campaignRequested;
            values.extended = IsPresent(in.extField);
            values.cardData = IsOneOf(in.trancode, {"0", "3", "5"});
            if (!values.processingCode) return nothing();
            if (values.cardData)
                writer.Put(kCardDataTransaction, values);  // "0", "3", "5"
            else
                writer.Put(kReferenceTransaction, values);  // "1", "2", "4"
            break;
        case kKindCardReversal:
            values.reversalCode = ReversalCodeFor(in.trancode);
            values.referenceType = referenceIsOrderId ? "O" : "M";
            if (!values.reversalCode) return nothing();
            writer.Put(kCardReversal, values);
            break;
        case kKindPointTransaction: {
            const bool usage = Equals(in.trancode, "PNTU");
            const bool pointReturn = Equals(in.trancode, "PNTR");
            values.pointAmount = usage || pointReturn ? in.amount : "000000000000";
            values.pointReference = usage         ? in.orderid
                                    : pointReturn ? in.hostlogkey
                                                  : "000000000000000000000000";
            writer.Put(kPointTransaction, values);
            break;
        }
        case kKindPointReversal:
            values.referenceType = referenceIsOrderId ? "1" : "0";
            writer.Put(kPointReversal, values);
            break;
        default:
            return nothing();
    }
    const int length = writer.Finish();
    if (length == 0) SecureWipe(buffer, capacity);  // a cut message may hold card data
    return length;
}

}  // namespace poscomm
