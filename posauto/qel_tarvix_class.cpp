#include "posauto/qel_tarvix_class.h"

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

#include "posauto/answer_text.h"
#include "posauto/transaction_method.h"

namespace poscomm {
namespace {

using Q = QELTarvixClass;

constexpr size_t kFieldWidth[Q::kFieldCount] = {
    /* ApprovedCode */ 1,
    /* InstNumber */ 2,
    /* InstAmount */ 12,
    /* Authcode */ 6,
    /* Hostlogkey */ 18,
    /* Point */ 9,
    /* PointTL */ 12,
    /* TPPoint */ 9,
    /* TPPointTL */ 12,
    /* VFTAmount */ 12,
    /* VFTRate */ 6,
    /* VFTDayCount */ 4,
    /* ResponseText */ 150,
    /* ResponseCode */ 5,
    /* CampMessageCount */ 5,
    /* MessageLine 1-4 */ 120,
    120,
    120,
    120,
};
constexpr size_t kCampMessageWidth = 120;
constexpr size_t kCampCodeWidth = 1;
// A campaign record goes out as 130 blanks and comes back as its code (1)
// and its message (119).
constexpr size_t kKOIBufferWidth = 130;
constexpr size_t kCampRecordMessageWidth = 119;

// Least buffer sizes that poscomm requires beyond the text put in.
constexpr unsigned kAmountSize = 12;          // card and point amounts are read as 12 bytes
constexpr unsigned kLongResponseSize = 2046;  // ResponseText of the VFT and KOI exports
constexpr unsigned kHostlogkeySize = 19;
constexpr unsigned kAuthcodeSize = 7;
constexpr unsigned kInstnumberSize = 3;
constexpr unsigned kCampRecordSize = 121;

constexpr ArgumentSource S(Q::Setting s) {
    return {From::Setting, s, nullptr, 0};
}
constexpr ArgumentSource F(Q::Field f, unsigned minSize = 0) {
    return {From::Field, f, nullptr, minSize};
}
constexpr ArgumentSource A(int index, unsigned minSize = 0) {
    return {From::Argument, index, nullptr, minSize};
}
constexpr ArgumentSource C(const char* text, unsigned minSize = 0) {
    return {From::Constant, 0, text, minSize};
}
constexpr ArgumentSource R() {
    return {From::Random, 0, nullptr, 0};
}
constexpr ArgumentSource K(int campaign) {
    return {From::Campaign, campaign, nullptr, kCampRecordSize};
}

// A table built by a function: its size is the number of its positions.
template <size_t N, size_t... I>
constexpr std::array<ArgumentSource, N> Table(const ArgumentSource (&sources)[N],
                                              std::index_sequence<I...>) {
    return {sources[I]...};
}
template <size_t N>
constexpr std::array<ArgumentSource, N> Table(const ArgumentSource (&sources)[N]) {
    return Table(sources, std::make_index_sequence<N>());
}

// --- Qel_CCTransaction_KOI ---------------------------------------------------
// DoAuthTran, DoSaleTran: ccno, expdate, cvc, orderid, amount, CurrencyCode,
// instnumber, multpoint, extpoint.
enum { kCcno, kExpdate, kCvc, kOrderid, kAmount, kCurrency, kInstnumber, kMultpoint, kExtpoint };

// The two differ only in the transaction code: "0" authorisation, "5" sale.
constexpr auto CardTransactionKOI(const char* trancode) {
    return Table({
        S(Q::kOwnIP),             // 1 ownip
        S(Q::kHostIP),            // 2 hostip
        S(Q::kPort),              // 3 port
        S(Q::kMid),               // 4 mid
        S(Q::kTid),               // 5 tid
        A(kCcno),                 // 6 ccno
        A(kExpdate),              // 7 expdate
        A(kAmount, kAmountSize),  // 8 amount
        A(kCurrency),             // 9 CurrencyCode
        F(Q::kAuthcode),          // 10 authcode
        C(trancode),              // 11 trancode
        A(kCvc),                  // 12 cvc
        A(kInstnumber),           // 13 instnumber
        A(kOrderid),              // 14 orderid
        S(Q::kKOICode),           // 15 koicode
        F(Q::kApprovedCode),      // 16 ApprovedCode
        F(Q::kResponseText),      // 17 ResponseText
        F(Q::kResponseCode),      // 18 ResponseCode
        F(Q::kHostlogkey),        // 19 hostlogkey
        R(),                      // 20 reqno
        A(kMultpoint),            // 21 multpoint
        A(kExtpoint),             // 22 extpoint
        F(Q::kInstNumber),        // 23 InstNumber
        F(Q::kInstAmount),        // 24 InstAmount
        F(Q::kMessageLine1),      // 25 message1
        F(Q::kMessageLine2),      // 26 message2
        F(Q::kMessageLine3),      // 27 message3
        F(Q::kMessageLine4),      // 28 message4
        F(Q::kPoint),             // 29 Point
        F(Q::kPointTL),           // 30 PointTL
        F(Q::kTPPoint),           // 31 TPPoint
        F(Q::kTPPointTL),         // 32 TPPointTL
    });
}
constexpr auto kAuthTran = CardTransactionKOI("0");
constexpr auto kSaleTran = CardTransactionKOI("5");

// DoCaptTran: hostlogkey, authcode, amount, CurrencyCode, instnumber, multpoint, extpoint.
enum {
    kCapHostlogkey,
    kCapAuthcode,
    kCapAmount,
    kCapCurrency,
    kCapInstnumber,
    kCapMultpoint,
    kCapExtpoint
};

constexpr ArgumentSource kCaptTran[] = {
    S(Q::kOwnIP),                        // 1 ownip
    S(Q::kHostIP),                       // 2 hostip
    S(Q::kPort),                         // 3 port
    S(Q::kMid),                          // 4 mid
    S(Q::kTid),                          // 5 tid
    C(""),                               // 6 ccno
    C(""),                               // 7 expdate
    A(kCapAmount, kAmountSize),          // 8 amount
    A(kCapCurrency),                     // 9 CurrencyCode
    A(kCapAuthcode, kAuthcodeSize),      // 10 authcode
    C("1"),                              // 11 trancode
    C(""),                               // 12 cvc
    A(kCapInstnumber),                   // 13 instnumber
    C(""),                               // 14 orderid
    S(Q::kKOICode),                      // 15 koicode
    F(Q::kApprovedCode),                 // 16 ApprovedCode
    F(Q::kResponseText),                 // 17 ResponseText
    F(Q::kResponseCode),                 // 18 ResponseCode
    A(kCapHostlogkey, kHostlogkeySize),  // 19 hostlogkey
    R(),                                 // 20 reqno
    A(kCapMultpoint),                    // 21 multpoint
    A(kCapExtpoint),                     // 22 extpoint
    F(Q::kInstNumber),                   // 23 InstNumber
    F(Q::kInstAmount),                   // 24 InstAmount
    F(Q::kMessageLine1),                 // 25 message1
    F(Q::kMessageLine2),                 // 26 message2
    F(Q::kMessageLine3),                 // 27 message3
    F(Q::kMessageLine4),                 // 28 message4
    F(Q::kPoint),                        // 29 Point
    F(Q::kPointTL),                      // 30 PointTL
    F(Q::kTPPoint),                      // 31 TPPoint
    F(Q::kTPPointTL),                    // 32 TPPointTL
};

// --- Qel_CCTransaction -------------------------------------------------------
// DoReturnTran: hostlogkey, authcode, amount, CurrencyCode.
enum { kRetHostlogkey, kRetAuthcode, kRetAmount, kRetCurrency };

constexpr ArgumentSource kReturnTran[] = {
    S(Q::kOwnIP),                        // 1 ownip
    S(Q::kHostIP),                       // 2 hostip
    S(Q::kPort),                         // 3 port
    S(Q::kMid),                          // 4 mid
    S(Q::kTid),                          // 5 tid
    C(""),                               // 6 ccno
    C(""),                               // 7 expdate
    A(kRetAmount, kAmountSize),          // 8 amount
    A(kRetCurrency),                     // 9 CurrencyCode
    A(kRetAuthcode, kAuthcodeSize),      // 10 authcode
    C("2"),                              // 11 trancode
    C(""),                               // 12 cvc
    C("00"),                             // 13 instnumber
    C(""),                               // 14 orderid
    F(Q::kApprovedCode),                 // 15 ApprovedCode
    F(Q::kResponseText),                 // 16 ResponseText
    F(Q::kResponseCode),                 // 17 ResponseCode
    A(kRetHostlogkey, kHostlogkeySize),  // 18 hostlogkey
    R(),                                 // 19 reqno
    C("00"),                             // 20 multpoint
    C("000000"),                         // 21 extpoint
    F(Q::kInstNumber),                   // 22 InstNumber
    F(Q::kInstAmount),                   // 23 InstAmount
    C(""),                               // 24 ignored24
    C(""),                               // 25 ignored25
    C(""),                               // 26 ignored26
    C(""),                               // 27 ignored27
    F(Q::kPoint),                        // 28 Point
    F(Q::kPointTL),                      // 29 PointTL
    F(Q::kTPPoint),                      // 30 TPPoint
    F(Q::kTPPointTL),                    // 31 TPPointTL
};

// --- Qel_CCReversal ----------------------------------------------------------
// DoAuthReverseTran, DoCaptReverseTran: hostlogkey, authcode (never sent).
enum { kRevHostlogkey, kRevAuthcode };

// The code of the transaction being reversed: "0" authorisation, "1" capture.
constexpr auto CardReversal(const char* trancode) {
    return Table({
        S(Q::kOwnIP),                        // 1 ownip
        S(Q::kHostIP),                       // 2 hostip
        S(Q::kPort),                         // 3 port
        S(Q::kMid),                          // 4 mid
        S(Q::kTid),                          // 5 tid
        R(),                                 // 6 reqno
        A(kRevHostlogkey, kHostlogkeySize),  // 7 hostlogkey
        C(trancode),                         // 8 trancode
        F(Q::kApprovedCode),                 // 9 ApprovedCode
        F(Q::kResponseText),                 // 10 ResponseText
        F(Q::kResponseCode),                 // 11 ResponseCode
    });
}
constexpr auto kAuthReverseTran = CardReversal("0");
constexpr auto kCaptReverseTran = CardReversal("1");

// --- Qel_PointTransaction ----------------------------------------------------
// DoPointUsageTran: ccno, expdate, orderid, amount, CurrencyCode.
enum { kPntCcno, kPntExpdate, kPntOrderid, kPntAmount, kPntCurrency };

constexpr ArgumentSource kPointUsageTran[] = {
    S(Q::kOwnIP),                // 1 ownip
    S(Q::kHostIP),               // 2 hostip
    S(Q::kPort),                 // 3 port
    S(Q::kMid),                  // 4 mid
    S(Q::kTid),                  // 5 tid
    C("PNTU"),                   // 6 pointtype
    A(kPntCcno),                 // 7 ccno
    A(kPntExpdate),              // 8 expdate
    A(kPntAmount, kAmountSize),  // 9 amount
    A(kPntCurrency),             // 10 CurrencyCode
    A(kPntOrderid),              // 11 orderid
    F(Q::kApprovedCode),         // 12 ApprovedCode
    F(Q::kResponseText),         // 13 ResponseText
    F(Q::kResponseCode),         // 14 ResponseCode
    F(Q::kHostlogkey),           // 15 hostlogkey
    R(),                         // 16 reqno
    F(Q::kPoint),                // 17 Point
    F(Q::kPointTL),              // 18 PointTL
    F(Q::kTPPoint),              // 19 TPPoint
    F(Q::kTPPointTL),            // 20 TPPointTL
};
// DoPointInquiryTran: ccno, expdate. The balance that poscomm writes as Point
// and PointTL lands in TPPoint and TPPointTL.
constexpr ArgumentSource kPointInquiryTran[] = {
    S(Q::kOwnIP),         // 1 ownip
    S(Q::kHostIP),        // 2 hostip
    S(Q::kPort),          // 3 port
    S(Q::kMid),           // 4 mid
    S(Q::kTid),           // 5 tid
    C("PNTI"),            // 6 pointtype
    A(kPntCcno),          // 7 ccno
    A(kPntExpdate),       // 8 expdate
    C("", kAmountSize),   // 9 amount
    C(""),                // 10 CurrencyCode
    C(""),                // 11 orderid
    F(Q::kApprovedCode),  // 12 ApprovedCode
    F(Q::kResponseText),  // 13 ResponseText
    F(Q::kResponseCode),  // 14 ResponseCode
    F(Q::kHostlogkey),    // 15 hostlogkey
    R(),                  // 16 reqno
    F(Q::kTPPoint),       // 17 Point
    F(Q::kTPPointTL),     // 18 PointTL
    F(Q::kPoint),         // 19 TPPoint
    F(Q::kPointTL),       // 20 TPPointTL
};

// --- Qel_PointReversal -------------------------------------------------------
// DoPointReverseTran: hostlogkey. The balance that poscomm writes as Point and
// PointTL lands in TPPoint and TPPointTL.
constexpr ArgumentSource kPointReverseTran[] = {
    S(Q::kOwnIP),           // 1 ownip
    S(Q::kHostIP),          // 2 hostip
    S(Q::kPort),            // 3 port
    S(Q::kMid),             // 4 mid
    S(Q::kTid),             // 5 tid
    C("PNTV"),              // 6 pointtype
    R(),                    // 7 reqno
    C(""),                  // 8 ignored8
    F(Q::kApprovedCode),    // 9 ApprovedCode
    F(Q::kResponseText),    // 10 ResponseText
    F(Q::kResponseCode),    // 11 ResponseCode
    A(0, kHostlogkeySize),  // 12 hostlogkey
    F(Q::kTPPoint),         // 13 Point
    F(Q::kTPPointTL),       // 14 PointTL
};

// --- Qel_VFTTransaction_KOI: host address first ------------------------------
// DoVFTInquiry: ccno, amount, instnumber, vftcode.
enum { kVinCcno, kVinAmount, kVinInstnumber, kVinVftcode };

constexpr ArgumentSource kVFTInquiry[] = {
    S(Q::kHostIP),                           // 1 hostip
    S(Q::kOwnIP),                            // 2 ownip
    S(Q::kPort),                             // 3 port
    S(Q::kMid),                              // 4 mid
    S(Q::kTid),                              // 5 tid
    C("3"),                                  // 6 vftkind
    A(kVinCcno),                             // 7 ccno
    C(""),                                   // 8 expdate
    C(""),                                   // 9 cvc
    C(""),                                   // 10 extField
    A(kVinVftcode),                          // 11 vftcode
    A(kVinAmount),                           // 12 amount
    C(""),                                   // 13 CurrencyCode
    A(kVinInstnumber, kInstnumberSize),      // 14 instnumber
    F(Q::kMessageLine1),                     // 15 orderid
    F(Q::kMessageLine2),                     // 16 koicode
    F(Q::kMessageLine3),                     // 17 hostlogkey
    F(Q::kMessageLine4),                     // 18 authcode
    F(Q::kApprovedCode),                     // 19 ApprovedCode
    F(Q::kInstNumber),                       // 20 InstNumber
    F(Q::kInstAmount),                       // 21 InstAmount
    F(Q::kPoint),                            // 22 Point
    F(Q::kPointTL),                          // 23 PointTL
    F(Q::kTPPoint),                          // 24 TPPoint
    F(Q::kTPPointTL),                        // 25 TPPointTL
    F(Q::kVFTAmount),                        // 26 VFTAmount
    F(Q::kVFTRate),                          // 27 VFTRate
    F(Q::kVFTDayCount),                      // 28 VFTDayCount
    F(Q::kResponseCode),                     // 29 ResponseCode
    F(Q::kResponseText, kLongResponseSize),  // 30 ResponseText
};

// DoVFTSale: ccno, expdate, cvc, orderid, amount, CurrencyCode, instnumber, vftcode.
enum { kVsCcno, kVsExpdate, kVsCvc, kVsOrderid, kVsAmount, kVsCurrency, kVsInstnumber, kVsVftcode };

constexpr ArgumentSource kVFTSale[] = {
    S(Q::kHostIP),                           // 1 hostip
    S(Q::kOwnIP),                            // 2 ownip
    S(Q::kPort),                             // 3 port
    S(Q::kMid),                              // 4 mid
    S(Q::kTid),                              // 5 tid
    C("0"),                                  // 6 vftkind
    A(kVsCcno),                              // 7 ccno
    A(kVsExpdate),                           // 8 expdate
    A(kVsCvc),                               // 9 cvc
    C(""),                                   // 10 extField
    A(kVsVftcode),                           // 11 vftcode
    A(kVsAmount),                            // 12 amount
    A(kVsCurrency),                          // 13 CurrencyCode
    A(kVsInstnumber, kInstnumberSize),       // 14 instnumber
    A(kVsOrderid),                           // 15 orderid
    S(Q::kKOICode),                          // 16 koicode
    F(Q::kHostlogkey),                       // 17 hostlogkey
    F(Q::kAuthcode),                         // 18 authcode
    F(Q::kApprovedCode),                     // 19 ApprovedCode
    F(Q::kInstNumber),                       // 20 InstNumber
    F(Q::kInstAmount),                       // 21 InstAmount
    F(Q::kPoint),                            // 22 Point
    F(Q::kPointTL),                          // 23 PointTL
    F(Q::kTPPoint),                          // 24 TPPoint
    F(Q::kTPPointTL),                        // 25 TPPointTL
    F(Q::kVFTAmount),                        // 26 VFTAmount
    F(Q::kVFTRate),                          // 27 VFTRate
    F(Q::kVFTDayCount),                      // 28 VFTDayCount
    F(Q::kResponseCode),                     // 29 ResponseCode
    F(Q::kResponseText, kLongResponseSize),  // 30 ResponseText
};

// --- Qel_VFTTransaction ------------------------------------------------------
// DoVFTSaleReverse: hostlogkey, authcode.
constexpr ArgumentSource kVFTSaleReverse[] = {
    S(Q::kHostIP),                           // 1 hostip
    S(Q::kOwnIP),                            // 2 ownip
    S(Q::kPort),                             // 3 port
    S(Q::kMid),                              // 4 mid
    S(Q::kTid),                              // 5 tid
    C("1"),                                  // 6 vftkind
    C(""),                                   // 7 ccno
    C(""),                                   // 8 expdate
    C(""),                                   // 9 cvc
    C(""),                                   // 10 extField
    C(""),                                   // 11 vftcode
    C(""),                                   // 12 amount
    C(""),                                   // 13 CurrencyCode
    C("", kInstnumberSize),                  // 14 instnumber
    C(""),                                   // 15 orderid
    A(kRevHostlogkey, kHostlogkeySize),      // 16 hostlogkey
    A(kRevAuthcode, kAuthcodeSize),          // 17 authcode
    F(Q::kApprovedCode),                     // 18 ApprovedCode
    F(Q::kInstNumber),                       // 19 InstNumber
    F(Q::kInstAmount),                       // 20 InstAmount
    F(Q::kPoint),                            // 21 Point
    F(Q::kPointTL),                          // 22 PointTL
    F(Q::kTPPoint),                          // 23 TPPoint
    F(Q::kTPPointTL),                        // 24 TPPointTL
    F(Q::kVFTAmount),                        // 25 VFTAmount
    F(Q::kVFTRate),                          // 26 VFTRate
    F(Q::kVFTDayCount),                      // 27 VFTDayCount
    F(Q::kResponseCode),                     // 28 ResponseCode
    F(Q::kResponseText, kLongResponseSize),  // 29 ResponseText
};

// --- Qel_KOIInquiryTransaction -----------------------------------------------
// DoKOIInquiryTran: ccno. The count goes out as it was; the ten campaign
// records fill the campaign table.
constexpr ArgumentSource kKOIInquiryTran[] = {
    S(Q::kHostIP),                           // 1 hostip
    S(Q::kOwnIP),                            // 2 ownip
    S(Q::kPort),                             // 3 port
    S(Q::kMid),                              // 4 mid
    S(Q::kTid),                              // 5 tid
    A(0),                                    // 6 ccno
    F(Q::kApprovedCode),                     // 7 ApprovedCode
    F(Q::kCampMessageCount),                 // 8 CampMessageCount
    K(0),                                    // 9 CampRecord1
    K(1),                                    // 10 CampRecord2
    K(2),                                    // 11 CampRecord3
    K(3),                                    // 12 CampRecord4
    K(4),                                    // 13 CampRecord5
    K(5),                                    // 14 CampRecord6
    K(6),                                    // 15 CampRecord7
    K(7),                                    // 16 CampRecord8
    K(8),                                    // 17 CampRecord9
    K(9),                                    // 18 CampRecord10
    F(Q::kResponseCode),                     // 19 ResponseCode
    F(Q::kResponseText, kLongResponseSize),  // 20 ResponseText
};

}  // namespace

// --- the method table --------------------------------------------------------

enum class QELTarvixClass::Method {
    AuthTran,
    SaleTran,
    CaptTran,
    AuthReverseTran,
    CaptReverseTran,
    ReturnTran,
    PointUsageTran,
    PointInquiryTran,
    PointReverseTran,
    VFTInquiry,
    VFTSale,
    VFTSaleReverse,
    KOIInquiryTran,
    Count
};

namespace {

using M = Q::Method;
using E = Export;

// One row per transaction method: the export it calls, the export's
// arguments, and the answer fields set after the call from the method's own
// arguments as the export left them, or blanked. A reversal keeps the host log
// key and the authcode it was given (the card reversals pass no authcode to
// poscomm, so theirs is the client's text). The KOI inquiry's campaign records
// are arguments of their own kind (From::Campaign). DoSaleReverseTran and
// DoReturnReverseTran have no row: they are DoAuthReverseTran.
// clang-format off
constexpr TransactionMethod kMethods[] = {
    {M::AuthTran,          E::CCTransactionKOI,      kAuthTran,         {}},
    {M::SaleTran,          E::CCTransactionKOI,      kSaleTran,         {}},
    {M::CaptTran,          E::CCTransactionKOI,      kCaptTran,
        {{Q::kHostlogkey, kCapHostlogkey}, {Q::kAuthcode, kCapAuthcode}}},
    {M::AuthReverseTran,   E::CCReversal,            kAuthReverseTran,
        {{Q::kHostlogkey, kRevHostlogkey}, {Q::kAuthcode, kRevAuthcode}}},
    {M::CaptReverseTran,   E::CCReversal,            kCaptReverseTran,
        {{Q::kHostlogkey, kRevHostlogkey}, {Q::kAuthcode, kRevAuthcode}}},
    {M::ReturnTran,        E::CCTransaction,         kReturnTran,
        {{Q::kHostlogkey, kRetHostlogkey}, {Q::kAuthcode, kRetAuthcode}}},
    {M::PointUsageTran,    E::PointTransaction,      kPointUsageTran,   {}},
    {M::PointInquiryTran,  E::PointTransaction,      kPointInquiryTran,
        {{Q::kPoint, kBlank}, {Q::kPointTL, kBlank}}},
    {M::PointReverseTran,  E::PointReversal,         kPointReverseTran,
        {{Q::kHostlogkey, 0}, {Q::kPoint, kBlank}, {Q::kPointTL, kBlank}}},
    {M::VFTInquiry,        E::VFTTransactionKOI,     kVFTInquiry,       {}},
    {M::VFTSale,           E::VFTTransactionKOI,     kVFTSale,          {}},
    {M::VFTSaleReverse,    E::VFTTransaction,        kVFTSaleReverse,
        {{Q::kHostlogkey, kRevHostlogkey}, {Q::kAuthcode, kRevAuthcode}}},
    {M::KOIInquiryTran,    E::KOIInquiryTransaction, kKOIInquiryTran,   {}},
};
// clang-format on
constexpr int kMethodCount = static_cast<int>(M::Count);
static_assert(std::size(kMethods) == kMethodCount, "one row per method");

constexpr bool RowsInMethodOrder() {
    for (int i = 0; i < kMethodCount; ++i) {
        if (static_cast<int>(kMethods[i].method) != i) return false;
    }
    return true;
}
static_assert(RowsInMethodOrder(), "the rows are in the order of Method");

constexpr bool EveryTableFitsItsExport() {
    for (const TransactionMethod& row : kMethods) {
        if (row.arguments.count != ExportArity(row.which)) return false;
    }
    return true;
}
static_assert(EveryTableFitsItsExport(),
              "an argument table has one position for each parameter of its export");

// The method's private copies of its arguments; wiped when the call ends,
// since they may hold a card number or CVV2.
// Copied straight from the caller's texts (the list holds references): a list
// of texts would leave a further copy of each that cannot be wiped.
struct LocalArguments {
    std::vector<std::string> texts;
    explicit LocalArguments(
        std::initializer_list<std::reference_wrapper<const std::string>> values) {
        texts.reserve(values.size());
        for (const std::string& value : values) texts.push_back(value);
    }
    ~LocalArguments() {
        for (std::string& text : texts) WipeText(text);
    }
    std::string& operator[](size_t index) { return texts[index]; }
};

// The buffers handed to poscomm; wiped before they are released.
struct CallBuffers {
    std::vector<std::vector<char>> buffers;
    ~CallBuffers() {
        for (std::vector<char>& buffer : buffers) WipeBytes(buffer.data(), buffer.size());
    }
};

}  // namespace

QELTarvixClass::QELTarvixClass() {
    settings_[kHostIP] = "127.0.0.1";
    settings_[kOwnIP] = "127.0.0.1";
    settings_[kPort] = "2222";
    settings_[kKOICode] = std::string();
    // Until the first write every fixed-width member holds NULs only.
    for (int f = 0; f < kFieldCount; ++f) fields_[f].assign(kFieldWidth[f], '\0');
    for (int i = 0; i < kCampaignCount; ++i) {
        campMessage_[i].assign(kCampMessageWidth, '\0');
        campCode_[i].assign(kCampCodeWidth, '\0');
    }
    ClearAnswer();
}

void QELTarvixClass::ClearAnswer() {
    StoreField(kApprovedCode, "0");
    for (Field f : {kInstNumber, kInstAmount, kAuthcode, kHostlogkey, kPoint, kPointTL, kTPPoint,
                    kTPPointTL, kVFTAmount, kVFTRate, kVFTDayCount, kResponseText, kResponseCode,
                    kMessageLine1, kMessageLine2, kMessageLine3, kMessageLine4}) {
        StoreField(f, std::string());
    }
}

void QELTarvixClass::StoreField(Field field, const std::string& value) {
    fields_[field] = FixedWidth(value, kFieldWidth[field]);
}

std::string QELTarvixClass::ReadField(Field field) const {
    return CleanField(fields_[field]);
}

std::string QELTarvixClass::Do(Method method, Texts arguments) {
    const TransactionMethod& row = kMethods[static_cast<int>(method)];
    LocalArguments args(arguments);
    ClearAnswer();
    std::string result = Run(row, args.texts.data());
    for (const StoreBack& kept : row.storedBack) {
        if (kept.field == kFieldCount) continue;
        StoreField(kept.field, kept.argument == kBlank ? std::string() : args[kept.argument]);
    }
    return result;
}

std::string QELTarvixClass::Run(const TransactionMethod& method, std::string* arguments) {
    const ArgumentTable& call = method.arguments;
    try {
        // One sequence number per call, drawn only where the export takes one.
        std::string sequenceNumber;
        CallBuffers held;
        held.buffers.resize(call.count);
        std::vector<size_t> lengths(call.count);
        std::vector<char*> pointers(call.count);
        for (int i = 0; i < call.count; ++i) {
            const ArgumentSource& source = call.sources[i];
            std::string text;
            switch (source.from) {
                case From::Setting:
                    text = settings_[source.which].value_or(std::string());
                    break;
                case From::Field:
                    text = fields_[source.which];
                    break;
                case From::Argument:
                    text = arguments[source.which];
                    break;
                case From::Constant:
                    text = source.constant;
                    break;
                case From::Random:
                    if (sequenceNumber.empty()) sequenceNumber = Random3Digits();
                    text = sequenceNumber;
                    break;
                case From::Campaign:
                    // Blanked before the call, so that a call that cannot run
                    // leaves no campaign of the last inquiry.
                    campMessage_[source.which] = FixedWidth(std::string(), kCampMessageWidth);
                    campCode_[source.which] = FixedWidth(std::string(), kCampCodeWidth);
                    text.assign(kKOIBufferWidth, ' ');
                    break;
            }
            std::vector<char>& buffer = held.buffers[i];
            buffer.assign(std::max<size_t>(text.size() + 1, source.minSize), '\0');
            std::copy(text.begin(), text.end(), buffer.begin());
            lengths[i] = text.size();
            pointers[i] = buffer.data();
            WipeText(text);
        }

        const int result = CallExport(method.which, pointers.data());

        // Each buffer comes back over the length of the text put in, NULs
        // included; what poscomm wrote beyond it is not read.
        for (int i = 0; i < call.count; ++i) {
            const ArgumentSource& source = call.sources[i];
            std::string back(held.buffers[i].data(), lengths[i]);
            switch (source.from) {
                case From::Setting:
                    if (settings_[source.which]) settings_[source.which] = back;
                    break;
                case From::Field:
                    StoreField(static_cast<Field>(source.which), back);
                    break;
                case From::Argument:
                    arguments[source.which] = back;
                    break;
                case From::Campaign:
                    campCode_[source.which] =
                        FixedWidth(back.substr(0, kCampCodeWidth), kCampCodeWidth);
                    campMessage_[source.which] = FixedWidth(
                        back.substr(kCampCodeWidth, kCampRecordMessageWidth), kCampMessageWidth);
                    break;
                case From::Constant:
                case From::Random:
                    break;
            }
            WipeText(back);
        }
        return std::to_string(static_cast<short>(result));
    } catch (const std::bad_alloc&) {
        throw AutomationError(AutomationError::Kind::OutOfMemory, "Out of memory");
    }
}

// --- transaction methods -------------------------------------------------------

std::string QELTarvixClass::DoAuthTran(const std::string& ccno, const std::string& expdate,
                                       const std::string& cvc, const std::string& orderid,
                                       const std::string& amount, const std::string& CurrencyCode,
                                       const std::string& instnumber, const std::string& multpoint,
                                       const std::string& extpoint) {
    return Do(Method::AuthTran,
              {ccno, expdate, cvc, orderid, amount, CurrencyCode, instnumber, multpoint, extpoint});
}

std::string QELTarvixClass::DoSaleTran(const std::string& ccno, const std::string& expdate,
                                       const std::string& cvc, const std::string& orderid,
                                       const std::string& amount, const std::string& CurrencyCode,
                                       const std::string& instnumber, const std::string& multpoint,
                                       const std::string& extpoint) {
    return Do(Method::SaleTran,
              {ccno, expdate, cvc, orderid, amount, CurrencyCode, instnumber, multpoint, extpoint});
}

std::string QELTarvixClass::DoCaptTran(const std::string& hostlogkey, const std::string& authcode,
                                       const std::string& amount, const std::string& CurrencyCode,
                                       const std::string& instnumber, const std::string& multpoint,
                                       const std::string& extpoint) {
    return Do(Method::CaptTran,
              {hostlogkey, authcode, amount, CurrencyCode, instnumber, multpoint, extpoint});
}

std::string QELTarvixClass::DoAuthReverseTran(const std::string& hostlogkey,
                                              const std::string& authcode) {
    return Do(Method::AuthReverseTran, {hostlogkey, authcode});
}

std::string QELTarvixClass::DoSaleReverseTran(const std::string& hostlogkey,
                                              const std::string& authcode) {
    return DoAuthReverseTran(hostlogkey, authcode);
}

std::string QELTarvixClass::DoCaptReverseTran(const std::string& hostlogkey,
                                              const std::string& authcode) {
    return Do(Method::CaptReverseTran, {hostlogkey, authcode});
}

std::string QELTarvixClass::DoReturnTran(const std::string& hostlogkey, const std::string& authcode,
                                         const std::string& amount,
                                         const std::string& CurrencyCode) {
    return Do(Method::ReturnTran, {hostlogkey, authcode, amount, CurrencyCode});
}

std::string QELTarvixClass::DoReturnReverseTran(const std::string& hostlogkey,
                                                const std::string& authcode) {
    return DoAuthReverseTran(hostlogkey, authcode);
}

std::string QELTarvixClass::DoPointUsageTran(const std::string& ccno, const std::string& expdate,
                                             const std::string& orderid, const std::string& amount,
                                             const std::string& CurrencyCode) {
    return Do(Method::PointUsageTran, {ccno, expdate, orderid, amount, CurrencyCode});
}

std::string QELTarvixClass::DoPointInquiryTran(const std::string& ccno,
                                               const std::string& expdate) {
    return Do(Method::PointInquiryTran, {ccno, expdate});
}

std::string QELTarvixClass::DoPointReverseTran(const std::string& hostlogkey) {
    return Do(Method::PointReverseTran, {hostlogkey});
}

std::string QELTarvixClass::DoVFTInquiry(const std::string& ccno, const std::string& amount,
                                         const std::string& instnumber,
                                         const std::string& vftcode) {
    return Do(Method::VFTInquiry, {ccno, amount, instnumber, vftcode});
}

std::string QELTarvixClass::DoVFTSale(const std::string& ccno, const std::string& expdate,
                                      const std::string& cvc, const std::string& orderid,
                                      const std::string& amount, const std::string& CurrencyCode,
                                      const std::string& instnumber, const std::string& vftcode) {
    return Do(Method::VFTSale,
              {ccno, expdate, cvc, orderid, amount, CurrencyCode, instnumber, vftcode});
}

std::string QELTarvixClass::DoVFTSaleReverse(const std::string& hostlogkey,
                                             const std::string& authcode) {
    return Do(Method::VFTSaleReverse, {hostlogkey, authcode});
}

std::string QELTarvixClass::DoKOIInquiryTran(const std::string& ccno) {
    return Do(Method::KOIInquiryTran, {ccno});
}

// --- settings -------------------------------------------------------------------

std::any QELTarvixClass::SetHostIP(const std::string& hostip) {
    settings_[kHostIP] = hostip;
    return {};
}
std::any QELTarvixClass::SetOwnIP(const std::string& ownip) {
    settings_[kOwnIP] = ownip;
    return {};
}
std::any QELTarvixClass::SetPort(const std::string& port) {
    settings_[kPort] = port;
    return {};
}
std::any QELTarvixClass::SetMid(const std::string& mid) {
    settings_[kMid] = mid;
    return {};
}
std::any QELTarvixClass::SetTid(const std::string& tid) {
    settings_[kTid] = tid;
    return {};
}
std::any QELTarvixClass::SetKOICode(const std::string& koicode) {
    settings_[kKOICode] = koicode;
    return {};
}

// --- accessors ------------------------------------------------------------------

std::string QELTarvixClass::GetInstNumber() const {
    return ReadField(kInstNumber);
}
std::string QELTarvixClass::GetInstAmount() const {
    return ReadField(kInstAmount);
}
std::string QELTarvixClass::GetApprovedCode() const {
    return ReadField(kApprovedCode);
}
std::string QELTarvixClass::GetPoint() const {
    return ReadField(kPoint);
}
std::string QELTarvixClass::GetPointTL() const {
    return ReadField(kPointTL);
}
std::string QELTarvixClass::GetTPPoint() const {
    return ReadField(kTPPoint);
}
std::string QELTarvixClass::GetTPPointTL() const {
    return ReadField(kTPPointTL);
}
std::string QELTarvixClass::GetAuthcode() const {
    return ReadField(kAuthcode);
}
std::string QELTarvixClass::GetHostlogkey() const {
    return ReadField(kHostlogkey);
}
std::string QELTarvixClass::GetVFTAmount() const {
    return ReadField(kVFTAmount);
}
std::string QELTarvixClass::GetVFTRate() const {
    return ReadField(kVFTRate);
}
std::string QELTarvixClass::GetVFTDayCount() const {
    return ReadField(kVFTDayCount);
}
std::string QELTarvixClass::GetCampMessageCount() const {
    return ReadField(kCampMessageCount);
}

std::string QELTarvixClass::GetCampMessage(short& index) const {
    if (index < 1 || index > kCampaignCount) return std::string();
    return CleanField(campMessage_[index - 1]);
}

std::string QELTarvixClass::GetCampCode(short& index) const {
    if (index < 1 || index > kCampaignCount) return std::string();
    return CleanField(campCode_[index - 1]);
}

std::string QELTarvixClass::GetResponseCode() const {
    return ReadField(kResponseCode);
}
std::string QELTarvixClass::GetResponseText() const {
    return ReadField(kResponseText);
}

}  // namespace poscomm
