#include "posauto/qel_tarvix_class.h"

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

#include "posauto/answer_text.h"
#include "posauto/transaction_methods.h"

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
// The campaign table's entries: a message and a code.
constexpr size_t kCampEntryMessageWidth = 120;
constexpr size_t kCampEntryCodeWidth = 1;

// Each transaction member has the arguments of its row.
#define POSAUTO_ARGUMENTS_OF(member, method)                           \
    static_assert(MemberParameterCount<decltype(&Q::member)>::value == \
                      ArgumentCount(RowOf(Q::Method::method)),         \
                  #member " takes the arguments of its row");          \
    static_assert(SameName(RowOf(Q::Method::method).name, #member), #member " is its row's name")
POSAUTO_ARGUMENTS_OF(DoAuthTran, AuthTran);
POSAUTO_ARGUMENTS_OF(DoSaleTran, SaleTran);
POSAUTO_ARGUMENTS_OF(DoCaptTran, CaptTran);
POSAUTO_ARGUMENTS_OF(DoAuthReverseTran, AuthReverseTran);
POSAUTO_ARGUMENTS_OF(DoSaleReverseTran, SaleReverseTran);
POSAUTO_ARGUMENTS_OF(DoCaptReverseTran, CaptReverseTran);
POSAUTO_ARGUMENTS_OF(DoReturnTran, ReturnTran);
POSAUTO_ARGUMENTS_OF(DoReturnReverseTran, ReturnReverseTran);
POSAUTO_ARGUMENTS_OF(DoPointUsageTran, PointUsageTran);
POSAUTO_ARGUMENTS_OF(DoPointInquiryTran, PointInquiryTran);
POSAUTO_ARGUMENTS_OF(DoPointReverseTran, PointReverseTran);
POSAUTO_ARGUMENTS_OF(DoVFTInquiry, VFTInquiry);
POSAUTO_ARGUMENTS_OF(DoVFTSale, VFTSale);
POSAUTO_ARGUMENTS_OF(DoVFTSaleReverse, VFTSaleReverse);
POSAUTO_ARGUMENTS_OF(DoKOIInquiryTran, KOIInquiryTran);
#undef POSAUTO_ARGUMENTS_OF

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
        campMessage_[i].assign(kCampEntryMessageWidth, '\0');
        campCode_[i].assign(kCampEntryCodeWidth, '\0');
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
    const MethodRow& row = RowOf(RowOf(method).runs);
    LocalArguments args(arguments);
    ClearAnswer();
    std::string result = Run(row, args.texts.data());
    for (const Kept& kept : row.kept) {
        if (kept.field == kFieldCount) break;
        StoreField(kept.field,
                   kept.argument ? args[ArgumentIndex(row, kept.argument)] : std::string());
    }
    return result;
}

std::string QELTarvixClass::Run(const MethodRow& method, std::string* arguments) {
    const ParameterList& call = ParametersOf(method.which);
    try {
        // One sequence number per call, drawn only where the export takes one.
        std::string sequenceNumber;
        CallBuffers held;
        held.buffers.resize(call.count);
        std::vector<size_t> lengths(call.count);
        std::vector<char*> pointers(call.count);
        for (int i = 0; i < call.count; ++i) {
            const ArgumentSource source = SourceOf(method, call.parameters[i]);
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
                case From::Given:  // every row gives it (EveryRowIsWhole)
                    break;
                case From::Campaign:
                    // Blanked before the call, so that a call that cannot run
                    // leaves no campaign of the last inquiry.
                    campMessage_[source.which] = FixedWidth(std::string(), kCampEntryMessageWidth);
                    campCode_[source.which] = FixedWidth(std::string(), kCampEntryCodeWidth);
                    text.assign(kCampRecordBlanks, ' ');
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
            const ArgumentSource source = SourceOf(method, call.parameters[i]);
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
                        FixedWidth(back.substr(0, kCampEntryCodeWidth), kCampEntryCodeWidth);
                    campMessage_[source.which] =
                        FixedWidth(back.substr(kCampEntryCodeWidth, kCampRecordMessageWidth),
                                   kCampEntryMessageWidth);
                    break;
                case From::Given:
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
    return Do(Method::SaleReverseTran, {hostlogkey, authcode});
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
    return Do(Method::ReturnReverseTran, {hostlogkey, authcode});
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
