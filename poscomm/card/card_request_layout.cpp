// The request messages of card and point transactions. Each layout is a
// table of fields in the order they travel, walked by one writer; the writer
// appends the LRC (exclusive-or of every byte after STX through ETX).

#include <cstdio>
#include <cstring>

#include "poscomm/card/card_texts.h"
#include "poscomm/card/card_transaction.h"
#include "poscomm/cipher/cipher.h"
#include "poscomm/util/util.h"

namespace poscomm {

namespace {

using namespace card_texts;

// The values a request is made of: the caller's texts and the codes and
// flags chosen for this transaction. A null value is written as the empty
// text, except that an optional field with a null value is left out.
struct RequestValues {
    const char* mid;
    const char* tid;
    const char* reqno;
    const char* pointtype;
    const char* processingCode;
    const char* campaignFlag;
    const char* extensionFlag;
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
    const char* extField;  // null unless the extension flag is "Y"
    const char* CurrencyCode;
    const char* koicode;   // null unless the campaign flag is "Y"
    const char* versionText;
    const char* hostlogkey;
    const char* reversalCode;
    const char* referenceType;
    const char* reference;
    const char* pointAmount;
    const char* pointReference;
};

using Value = const char* RequestValues::*;

enum class RequestFieldKind {
    kConstant,     // fixed text
    kAlphanumeric, // left-justified, blank-padded to width; a longer text is written whole
    kNumeric,      // right-justified, zero-padded to width; a longer text is written whole
    kVariable,     // written with its own length
};

struct RequestField {
    const char* name;
    size_t width;
    RequestFieldKind kind;
    Value value;
    const char* constant;
    bool optional;
};

constexpr size_t TextLength(const char* text) {
    size_t n = 0;
    while (text[n] != '\0') ++n;
    return n;
}

constexpr RequestField Constant(const char* name, const char* text) {
    return {name, TextLength(text), RequestFieldKind::kConstant, nullptr, text, false};
}
constexpr RequestField Constant(const char* text) { return Constant(text, text); }
constexpr RequestField Alphanumeric(const char* name, size_t width, Value value) {
    return {name, width, RequestFieldKind::kAlphanumeric, value, nullptr, false};
}
constexpr RequestField Numeric(const char* name, size_t width, Value value) {
    return {name, width, RequestFieldKind::kNumeric, value, nullptr, false};
}
constexpr RequestField Variable(const char* name, Value value) {
    return {name, 0, RequestFieldKind::kVariable, value, nullptr, false};
}
constexpr RequestField Optional(RequestField field) {
    field.optional = true;
    return field;
}

using V = RequestValues;
constexpr RequestField kStart = Constant("STX", "\x02");
constexpr RequestField kEnd = Constant("ETX", "\x03");
constexpr const char* kSixteenZeros = "0000000000000000";

// The start of every card and card reversal request.
constexpr RequestField kCardRequestStart[] = {
    kStart,                          // 0
    Numeric("mid", 10, &V::mid),     // 1
    Numeric("tid", 8, &V::tid),      // 11
    Numeric("reqno", 3, &V::reqno),  // 19
};

// The start of every point and point reversal request.
constexpr RequestField kPointRequestStart[] = {
    kStart,                                      // 0
    Alphanumeric("pointtype", 4, &V::pointtype), // 1: "PNTU", "PNTI", "PNTR" or "PNTV"
    Numeric("mid", 10, &V::mid),                 // 5
    Numeric("tid", 8, &V::tid),                  // 15
    Numeric("reqno", 3, &V::reqno),              // 23
};

// Card transaction, from offset 22 up to the card data: the same for every
// transaction code.
constexpr RequestField kCardRequestHead[] = {
    Constant("W"),                                                  // 22
    Numeric("processing code", 2, &V::processingCode),              // 23
    Constant("M"),                                                  // 25
    Alphanumeric("campaign flag", 1, &V::campaignFlag),             // 26
    Alphanumeric("extension flag", 1, &V::extensionFlag),           // 27
    Alphanumeric("extra-point flag", 1, &V::extraPointFlag),        // 28
    Alphanumeric("multiplier flag", 1, &V::multiplierFlag),         // 29
    Alphanumeric("verification flag", 1, &V::verificationFlag),     // 30
    Alphanumeric("ccno", 27, &V::ccno),                             // 31
    Constant("="),                                                  // 58
};

// The rest of an authorisation, instalment authorisation or sale ("0", "3",
// "5"): the card data. Offsets move behind the optional fields.
constexpr RequestField kCardDataRequest[] = {
    Numeric("expdate", 4, &V::expdate),                    // 59
    Constant("filler", kSixteenZeros),                     // 63
    Numeric("amount", 12, &V::amount),                     // 79
    Alphanumeric("cvc", 3, &V::cvc),                       // 91
    Numeric("instalment count", 2, &V::instalmentCount),   // 94
    Constant("no authcode", "      "),                     // 96
    Numeric("multpoint", 2, &V::multpoint),                // 102
    Numeric("extpoint", 6, &V::extpoint),                  // 104
    Constant("filler", kSixteenZeros),                     // 110
    Alphanumeric("orderid", 24, &V::orderid),              // 126
    Optional(Alphanumeric("extField", 24, &V::extField)),  // 150, when flagged
    Alphanumeric("CurrencyCode", 2, &V::CurrencyCode),
    Optional(Variable("koicode", &V::koicode)),            // when flagged
    Alphanumeric("versionText", 6, &V::versionText),
    kEnd,
};

// The rest of a capture, return or instalment capture ("1", "2", "4"): the
// earlier transaction's host log key and authorisation code.
constexpr RequestField kReferenceRequest[] = {
    Constant("no expdate", "0000"),                       // 59
    Constant("filler", kSixteenZeros),                    // 63
    Numeric("amount", 12, &V::amount),                    // 79
    Constant("no cvc", "000"),                            // 91
    Numeric("instalment count", 2, &V::instalmentCount),  // 94
    Alphanumeric("authcode", 6, &V::authcode),            // 96
    Numeric("multpoint", 2, &V::multpoint),               // 102
    Numeric("extpoint", 6, &V::extpoint),                 // 104
    Constant("filler", kSixteenZeros),                    // 110
    Alphanumeric("hostlogkey", 18, &V::hostlogkey),       // 126
    Alphanumeric("CurrencyCode", 2, &V::CurrencyCode),    // 144
    kEnd,                                                 // 146
};

constexpr RequestField kCardReversalRequest[] = {
    Constant("Y"),                                         // 22
    Numeric("reversal code", 2, &V::reversalCode),         // 23
    Alphanumeric("reference type", 1, &V::referenceType),  // 25: "O" order id, "M" host log key
    Variable("reference", &V::reference),                  // 26: 24 or 18
    kEnd,
};

constexpr RequestField kPointRequest[] = {
    Variable("ccno", &V::ccno),                // 26
    Variable("expdate", &V::expdate),
    Numeric("amount", 12, &V::pointAmount),
    Variable("reference", &V::pointReference),  // 24 or 18
    Variable("CurrencyCode", &V::CurrencyCode),
    Alphanumeric("versionText", 6, &V::versionText),
    kEnd,
};

constexpr RequestField kPointReversalRequest[] = {
    Constant("filler", "000000000000000"),                 // 26
    Alphanumeric("reference type", 1, &V::referenceType),  // 41: "1" order id, "0" host log key
    Variable("reference", &V::reference),                  // 42: 24 or 18
    kEnd,
};

template <size_t N>
constexpr size_t WidthOf(const RequestField (&fields)[N]) {
    size_t width = 0;
    for (const RequestField& field : fields) width += field.width;
    return width;
}

static_assert(WidthOf(kCardRequestStart) == 22 && WidthOf(kPointRequestStart) == 26);
static_assert(WidthOf(kCardRequestStart) + WidthOf(kCardRequestHead) == 59);
static_assert(WidthOf(kCardRequestStart) + WidthOf(kCardRequestHead) +
                  WidthOf(kReferenceRequest) == 147);  // the LRC follows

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

// Writes a layout into the frame; remembers when a field would not fit,
// keeping one byte for the LRC.
class RequestWriter {
public:
    RequestWriter(unsigned char* frame, size_t frameSize) : frame(frame), frameSize(frameSize) {}

    void Write(const RequestField* fields, size_t count, const RequestValues& values) {
        for (size_t i = 0; i < count; ++i) Write(fields[i], values);
    }

    // Appends the LRC over every byte after the STX; the message length, or
    // 0 when the message does not fit the frame.
    size_t Finish() {
        if (overflow || length < 1 || length + 1 > frameSize) return 0;
        frame[length] = ComputeLRC(frame + 1, length - 1);
        return length + 1;
    }

private:
    void Write(const RequestField& field, const RequestValues& values) {
        if (field.kind == RequestFieldKind::kConstant) return Put(field.constant, field.width);
        const char* text = values.*field.value;
        if (!text) {
            if (field.optional) return;
            text = "";
        }
        const size_t textLength = std::strlen(text);
        const size_t padding = textLength < field.width ? field.width - textLength : 0;
        if (field.kind == RequestFieldKind::kNumeric) Fill('0', padding);
        Put(text, textLength);
        if (field.kind == RequestFieldKind::kAlphanumeric) Fill(' ', padding);
    }

    bool Room(size_t count) {
        if (overflow || count > frameSize || length + count > frameSize - 1) overflow = true;
        return !overflow;
    }

    void Put(const char* text, size_t count) {
        if (!Room(count)) return;
        std::memcpy(frame + length, text, count);
        length += count;
    }

    void Fill(char fill, size_t count) {
        if (!Room(count)) return;
        std::memset(frame + length, fill, count);
        length += count;
    }

    unsigned char* frame;
    size_t frameSize;
    size_t length = 0;
    bool overflow = false;
};

const char* Flag(bool on) { return on ? "Y" : "N"; }

// Two digits: the first two characters from 10 up, else "0" and the value.
void InstalmentCount(const char* instnumber, char (&count)[3]) {
    const long value = NumericValue(instnumber);
    if (value >= 10) {
        count[0] = instnumber[0];
        count[1] = instnumber[1];
        count[2] = '\0';
    } else {
        std::snprintf(count, sizeof count, "0%d", static_cast<int>(value < 0 ? 0 : value));
    }
}

const char* ProcessingCodeFor(const char* trancode, const char* count) {
    const bool singlePayment = Equals(count, "00") || Equals(count, "01");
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

// A request layout: its start, then one or two tables, written one after
// the other.
struct Layout {
    struct Part {
        const RequestField* fields;
        size_t count;
    };
    Part parts[3];
};

template <size_t S, size_t N>
constexpr Layout LayoutOf(const RequestField (&start)[S], const RequestField (&body)[N]) {
    return {{{start, S}, {body, N}, {nullptr, 0}}};
}

template <size_t S, size_t H, size_t N>
constexpr Layout LayoutOf(const RequestField (&start)[S], const RequestField (&head)[H],
                          const RequestField (&body)[N]) {
    return {{{start, S}, {head, H}, {body, N}}};
}

}  // namespace

int CCardTransaction::BuildRequest(const CardTransactionInputs& in, unsigned char* buffer,
                                   size_t capacity) const {
    if (!buffer) return 0;
    std::memset(buffer, 0, capacity);
    if (!validated) return 0;

    RequestValues values{};
    values.mid = in.mid;
    values.tid = in.tid;
    values.reqno = in.reqno;
    values.pointtype = in.trancode;
    values.ccno = in.ccno;
    values.expdate = in.expdate;
    values.amount = amount;
    values.cvc = in.cvc;
    values.authcode = in.authcode;
    values.multpoint = in.multpoint;
    values.extpoint = in.extpoint;
    values.orderid = in.orderid;
    values.CurrencyCode = in.CurrencyCode;
    values.versionText = in.versionText;
    values.hostlogkey = in.hostlogkey;
    values.reference = reference;

    char count[3] = {};
    Layout layout{};
    switch (kind) {
    case kKindCardTransaction: {
        const bool extended = IsPresent(in.extField);
        InstalmentCount(in.instnumber, count);
        values.instalmentCount = count;
        values.processingCode = ProcessingCodeFor(in.trancode, count);
        values.campaignFlag = Flag(campaignRequested);
        values.extensionFlag = Flag(extended);
        values.extraPointFlag = Flag(!Equals(in.extpoint, "000000"));
        values.multiplierFlag = Flag(!Equals(in.multpoint, "00"));
        values.verificationFlag = Flag(!Equals(in.cvc, "XXX"));
        values.extField = extended ? in.extField : nullptr;
        values.koicode = campaignRequested ? in.koicode : nullptr;
        if (!values.processingCode) return 0;
        const bool cardData = IsOneOf(in.trancode, {"0", "3", "5"});
        layout = cardData ? LayoutOf(kCardRequestStart, kCardRequestHead, kCardDataRequest)
                          : LayoutOf(kCardRequestStart, kCardRequestHead, kReferenceRequest);
        break;
    }
    case kKindCardReversal:
        values.reversalCode = ReversalCodeFor(in.trancode);
        values.referenceType = referenceIsOrderId ? "O" : "M";
        if (!values.reversalCode) return 0;
        layout = LayoutOf(kCardRequestStart, kCardReversalRequest);
        break;
    case kKindPointTransaction: {
        const bool usage = Equals(in.trancode, "PNTU");
        const bool pointReturn = Equals(in.trancode, "PNTR");
        values.pointAmount = usage || pointReturn ? amount : "000000000000";
        values.pointReference = usage         ? in.orderid
                                : pointReturn ? in.hostlogkey
                                              : "000000000000000000000000";
        layout = LayoutOf(kPointRequestStart, kPointRequest);
        break;
    }
    case kKindPointReversal:
        values.referenceType = referenceIsOrderId ? "1" : "0";
        layout = LayoutOf(kPointRequestStart, kPointReversalRequest);
        break;
    default:
        return 0;
    }

    const size_t frameSize = capacity < kCipherFrameSize ? capacity
                                                         : static_cast<size_t>(kCipherFrameSize);
    RequestWriter writer(buffer, frameSize);
    for (const Layout::Part& part : layout.parts) writer.Write(part.fields, part.count, values);
    const size_t length = writer.Finish();
    if (length == 0) SecureWipe(buffer, capacity);  // a cut message may hold card data
    return static_cast<int>(length);
}

}  // namespace poscomm
