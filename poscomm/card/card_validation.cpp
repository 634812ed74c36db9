// The input checks of a card or point transaction: one table of rules per
// transaction kind, run in order; the first rule that fails gives its code.

#include <cstring>

#include "poscomm/card/card_texts.h"
#include "poscomm/card/card_transaction.h"
#include "poscomm/util/check_rule.h"
#include "poscomm/util/util.h"

namespace poscomm {

namespace {

using namespace card_texts;

bool IsUpperAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

// --- field rules -------------------------------------------------------------

// 1 to 5 digits naming a port that exists: 0 names none, and a value above
// 65535 cut to 16 bits would dial another port.
bool PortValid(const char* t) {
    return IsDigitsOfLength(t, 1, 5) && NumericValue(t) >= 1 && NumericValue(t) <= 65535;
}
bool MidValid(const char* t) {
    return IsDigitsOfLength(t, 10, 10);
}
bool TidValid(const char* t) {
    return IsDigitsOfLength(t, 8, 8);
}
bool CardNumberValid(const char* t) {
    return IsDigitsOfLength(t, 16, 19);
}
bool ExpiryValid(const char* t) {
    return IsDigitsOfLength(t, 4, 4);
}
bool SequenceNumberValid(const char* t) {
    return IsDigitsOfLength(t, 3, 3);
}
bool InstalmentCountValid(const char* t) {
    return IsDigitsOfLength(t, 1, 2);
}
bool MultiplierValid(const char* t) {
    return IsDigitsOfLength(t, 2, 2);
}
bool ExtraPointsValid(const char* t) {
    return IsDigitsOfLength(t, 6, 6);
}
bool CurrencyValid(const char* t) {
    return IsOneOf(t, {"TL", "YT"});
}
bool VersionValid(const char* t) {
    return LengthOf(t) == 6;
}
bool PointCodeValid(const char* t) {
    return IsOneOf(t, {"PNTI", "PNTU", "PNTR", "PNTV"});
}

// "XXX" or "xxx" stands for a card without a verification value.
bool VerificationValueValid(const char* t) {
    return IsOneOf(t, {"XXX", "xxx"}) || IsDigitsOfLength(t, 3, 3);
}

bool OrderIdValid(const char* t) {
    return LengthOf(t) == 24 && IsReferenceText(t);
}

bool AuthorisationCodeValid(const char* t) {
    if (LengthOf(t) != 6) return false;
    for (size_t i = 0; i < 6; ++i)
        if (!IsUpperAlnum(t[i])) return false;
    return true;
}

// 18 digits; the host marks some keys with a "P" in the 11th place.
bool HostLogKeyValid(const char* t) {
    if (LengthOf(t) != 18) return false;
    for (size_t i = 0; i < 18; ++i) {
        const bool digit = t[i] >= '0' && t[i] <= '9';
        if (!digit && !(i == 10 && t[i] == 'P')) return false;
    }
    return true;
}

bool CardCodeValid(const char* t) {
    return IsDigits(t) && IsOneOf(t, {"0", "1", "2", "3", "4", "5"});
}

// Instalment authorisations and captures have no reversal code.
bool ReversibleCardCodeValid(const char* t) {
    return CardCodeValid(t) && !IsOneOf(t, {"3", "4"});
}

bool CarriesCardData(const CardTransactionInputs& in) {
    return IsOneOf(in.trancode, {"0", "3", "5"});
}

bool IsInstalmentCode(const CardTransactionInputs& in) {
    return IsOneOf(in.trancode, {"3", "4"});
}

// The reference of a reversal as its rules judge it and the record keeps it:
// the caller's text with the blanks (the space character only, as for the
// shared TrimBlanks; a tab or a line end is part of the reference) off both
// ends, when it fits the record's copy.
struct TrimmedReference {
    char text[25] = {};
    size_t length = 0;
    bool fits = false;

    explicit TrimmedReference(const char* reference) {
        if (reference == nullptr) return;
        const char* begin = reference;
        while (IsBlank(*begin)) ++begin;
        const char* end = begin + std::strlen(begin);
        while (end > begin && IsBlank(end[-1])) --end;
        length = static_cast<size_t>(end - begin);
        fits = length < sizeof text;
        if (!fits) return;
        std::memcpy(text, begin, length);
        text[length] = '\0';
    }

    ~TrimmedReference() { SecureWipe(text, sizeof text); }
    TrimmedReference(const TrimmedReference&) = delete;
    TrimmedReference& operator=(const TrimmedReference&) = delete;

    bool IsOrderId() const { return fits && length == 24 && OrderIdValid(text); }

    static bool IsBlank(char c) { return c == ' '; }
};

// Trims the blanks off both ends of text; writes only when there are any.
void TrimInPlace(char* text) {
    const char* begin = text;
    while (TrimmedReference::IsBlank(*begin)) ++begin;
    const char* end = begin + std::strlen(begin);
    while (end > begin && TrimmedReference::IsBlank(end[-1])) --end;
    const size_t length = static_cast<size_t>(end - begin);
    if (begin != text) std::memmove(text, begin, length);
    if (text[length] != '\0') text[length] = '\0';
}

}  // namespace

// The checks that read more than one text. They only judge the caller's
// texts; what the record keeps is set by Validate once they hold. The card
// rules have no failure texts: the driver gives none for them.
class CardRuleBook {
  public:
    using Subject = CardTransactionInputs;
    using Rule = CheckRule<Subject>;
    using Check = bool (*)(const Subject&);

    static bool InstalmentCountAllowed(const Subject& in) {
        return !IsInstalmentCode(in) || !IsOneOf(in.instnumber, {"00", "01"});
    }

    static bool PointsNotCombined(const Subject& in) {
        return !(NumericValue(in.extpoint) > 0 && NumericValue(in.multpoint) != 0);
    }

    // None, or a figure of at least 1 (which asks for the campaign).
    static bool CampaignCode(const Subject& in) {
        return LengthOf(in.koicode) == 0 || NumericValue(in.koicode) >= 1;
    }

    // Digits, at most 12: a longer amount is refused, never cut (its row
    // pads it to 12).
    static bool Amount(const Subject& in) { return IsDigitsOfLength(in.amount, 1, 12); }

    // The reference of a reversal, trimmed: an order id when it has 24
    // characters, else it must be a host log key (next rule).
    static bool ReferenceAsOrderId(const Subject& in) {
        const TrimmedReference reference(in.hostlogkey);
        return !reference.fits || reference.length != 24 || reference.IsOrderId();
    }

    static bool ReferenceAsHostLogKey(const Subject& in) {
        const TrimmedReference reference(in.hostlogkey);
        return reference.IsOrderId() || (reference.fits && HostLogKeyValid(reference.text));
    }

    template <bool (*Accepts)(const char*), const char* CardTransactionInputs::*Field>
    static bool FieldRule(const Subject& in) {
        return Accepts(in.*Field);
    }

    // A rule that only applies when `Applies` holds.
    template <bool (*Applies)(const CardTransactionInputs&), Check Inner>
    static bool When(const Subject& in) {
        return !Applies(in) || Inner(in);
    }

    static Failure Validate(CCardTransaction& record, const CardTransactionInputs& in);
};

namespace {

using Inputs = CardTransactionInputs;
using Book = CardRuleBook;
using Rule = CardRuleBook::Rule;

template <bool (*Accepts)(const char*), const char* Inputs::*Field>
constexpr Book::Check kField = &Book::FieldRule<Accepts, Field>;

bool HostPresent(const char* t) {
    return t != nullptr;
}

bool CarriesReferenceData(const Inputs& in) {
    return !CarriesCardData(in);
}
bool IsPointReturn(const Inputs& in) {
    return Equals(in.trancode, "PNTR");
}
bool IsNotPointReturn(const Inputs& in) {
    return !IsPointReturn(in);
}
bool IsPointUsage(const Inputs& in) {
    return Equals(in.trancode, "PNTU");
}

const Rule kCommonRules[] = {
    {"hostip", kField<HostPresent, &Inputs::hostip>, QEL_RESULT_MISSING_HOSTIP, nullptr, nullptr},
    {"port", kField<PortValid, &Inputs::port>, QEL_RESULT_INVALID_PORT, nullptr, nullptr},
    {"mid", kField<MidValid, &Inputs::mid>, QEL_RESULT_INVALID_MID, nullptr, nullptr},
    {"tid", kField<TidValid, &Inputs::tid>, QEL_RESULT_INVALID_TID, nullptr, nullptr},
};

const Rule kCardTransactionRules[] = {
    {"trancode", kField<CardCodeValid, &Inputs::trancode>, QEL_RESULT_INVALID_TRANCODE, nullptr,
     nullptr},
    {"reqno", kField<SequenceNumberValid, &Inputs::reqno>, QEL_RESULT_INVALID_REQNO, nullptr,
     nullptr},
    {"instnumber", kField<InstalmentCountValid, &Inputs::instnumber>, QEL_RESULT_INVALID_INSTNUMBER,
     nullptr, nullptr},
    {"instnumber of an instalment code", &Book::InstalmentCountAllowed,
     QEL_RESULT_INVALID_INSTNUMBER, nullptr, nullptr},
    {"extpoint", kField<ExtraPointsValid, &Inputs::extpoint>, QEL_RESULT_INVALID_EXTPOINT, nullptr,
     nullptr},
    {"multpoint", kField<MultiplierValid, &Inputs::multpoint>, QEL_RESULT_INVALID_MULTPOINT,
     nullptr, nullptr},
    {"extpoint with multpoint", &Book::PointsNotCombined, QEL_RESULT_BOTH_POINT_OPTIONS, nullptr,
     nullptr},
    {"koicode", &Book::CampaignCode, QEL_RESULT_INVALID_KOICODE, nullptr, nullptr},
    {"orderid", &Book::When<CarriesCardData, kField<OrderIdValid, &Inputs::orderid>>,
     QEL_RESULT_INVALID_ORDERID, nullptr, nullptr},
    {"ccno", &Book::When<CarriesCardData, kField<CardNumberValid, &Inputs::ccno>>,
     QEL_RESULT_INVALID_CCNO, nullptr, nullptr},
    {"expdate", &Book::When<CarriesCardData, kField<ExpiryValid, &Inputs::expdate>>,
     QEL_RESULT_INVALID_EXPDATE, nullptr, nullptr},
    {"cvc", &Book::When<CarriesCardData, kField<VerificationValueValid, &Inputs::cvc>>,
     QEL_RESULT_INVALID_CVC, nullptr, nullptr},
    {"versionText", &Book::When<CarriesCardData, kField<VersionValid, &Inputs::versionText>>,
     QEL_RESULT_INVALID_VERSION, nullptr, nullptr},
    {"hostlogkey", &Book::When<CarriesReferenceData, kField<HostLogKeyValid, &Inputs::hostlogkey>>,
     QEL_RESULT_INVALID_HOSTLOGKEY, nullptr, nullptr},
    {"authcode",
     &Book::When<CarriesReferenceData, kField<AuthorisationCodeValid, &Inputs::authcode>>,
     QEL_RESULT_INVALID_AUTHCODE, nullptr, nullptr},
    {"amount", &Book::Amount, QEL_RESULT_INVALID_AMOUNT, nullptr, nullptr},
    {"CurrencyCode", kField<CurrencyValid, &Inputs::CurrencyCode>, QEL_RESULT_INVALID_CURRENCY,
     nullptr, nullptr},
};

const Rule kCardReversalRules[] = {
    {"trancode", kField<ReversibleCardCodeValid, &Inputs::trancode>, QEL_RESULT_INVALID_TRANCODE,
     nullptr, nullptr},
    {"reqno", kField<SequenceNumberValid, &Inputs::reqno>, QEL_RESULT_INVALID_REQNO, nullptr,
     nullptr},
};

const Rule kPointTransactionRules[] = {
    {"reqno", kField<SequenceNumberValid, &Inputs::reqno>, QEL_RESULT_INVALID_REQNO, nullptr,
     nullptr},
    {"pointtype", kField<PointCodeValid, &Inputs::trancode>, QEL_RESULT_INVALID_POINTTYPE, nullptr,
     nullptr},
    {"amount of a return", &Book::When<IsPointReturn, &Book::Amount>, QEL_RESULT_INVALID_AMOUNT,
     nullptr, nullptr},
    {"hostlogkey of a return",
     &Book::When<IsPointReturn, kField<HostLogKeyValid, &Inputs::hostlogkey>>,
     QEL_RESULT_INVALID_HOSTLOGKEY, nullptr, nullptr},
    {"ccno", &Book::When<IsNotPointReturn, kField<CardNumberValid, &Inputs::ccno>>,
     QEL_RESULT_INVALID_CCNO, nullptr, nullptr},
    {"expdate", &Book::When<IsNotPointReturn, kField<ExpiryValid, &Inputs::expdate>>,
     QEL_RESULT_INVALID_EXPDATE, nullptr, nullptr},
    {"amount of a usage", &Book::When<IsPointUsage, &Book::Amount>, QEL_RESULT_INVALID_AMOUNT,
     nullptr, nullptr},
    {"CurrencyCode of a usage",
     &Book::When<IsPointUsage, kField<CurrencyValid, &Inputs::CurrencyCode>>,
     QEL_RESULT_INVALID_CURRENCY, nullptr, nullptr},
    {"orderid of a usage", &Book::When<IsPointUsage, kField<OrderIdValid, &Inputs::orderid>>,
     QEL_RESULT_INVALID_ORDERID, nullptr, nullptr},
};

const Rule kPointReversalRules[] = {
    {"reqno", kField<SequenceNumberValid, &Inputs::reqno>, QEL_RESULT_INVALID_REQNO, nullptr,
     nullptr},
    {"pointtype", kField<PointCodeValid, &Inputs::trancode>, QEL_RESULT_INVALID_POINTTYPE, nullptr,
     nullptr},
};

// The reference of a reversal, judged as Validate trims it in the caller's
// buffer.
const Rule kReferenceRules[] = {
    {"reference as order id", &Book::ReferenceAsOrderId, QEL_RESULT_INVALID_ORDERID, nullptr,
     nullptr},
    {"reference as host log key", &Book::ReferenceAsHostLogKey, QEL_RESULT_INVALID_HOSTLOGKEY,
     nullptr, nullptr},
};

// The rule tables of each kind; the common rules run before them all. A
// reversal's second table judges its reference.
using CardChecks = KindChecks<Book::Subject, int>;
const CardChecks kChecksByKind[] = {
    {kKindCardTransaction, {kCardTransactionRules}},
    {kKindCardReversal, {kCardReversalRules, kReferenceRules}},
    {kKindPointTransaction, {kPointTransactionRules}},
    {kKindPointReversal, {kPointReversalRules, kReferenceRules}},
};

}  // namespace

// Runs the common rules, then the kind's tables. Before a reversal's
// reference is judged, its blanks are trimmed off in the caller's buffer,
// where the trim stands even when the reference then fails; once every rule
// holds, the record keeps the trimmed reference and its form.
Failure CardRuleBook::Validate(CCardTransaction& record, const CardTransactionInputs& in) {
    record.referenceIsOrderId = record.campaignRequested = record.validated = false;
    SecureWipe(record.reference, sizeof record.reference);
    const Failure common = RunChecks(in, kCommonRules);
    if (common.Failed()) return common;
    const CardChecks* checks = ChecksOfKind(kChecksByKind, record.kind);
    if (checks == nullptr) return {QEL_RESULT_UNKNOWN_KIND, std::string()};
    const RuleTable<Subject>& kindRules = checks->tables[0];
    const RuleTable<Subject>& referenceRules = checks->tables[1];
    Failure failure = RunChecks(in, kindRules.rules, kindRules.count);
    if (!failure.Failed() && referenceRules.count != 0) {
        if (in.referenceBuffer && in.referenceBuffer == in.hostlogkey)
            TrimInPlace(in.referenceBuffer);
        failure = RunChecks(in, referenceRules.rules, referenceRules.count);
    }
    if (failure.Failed()) return failure;
    record.validated = true;
    static_assert(sizeof(TrimmedReference::text) == sizeof record.reference,
                  "the record keeps the reference as its rules judged it");
    if (referenceRules.count != 0) {
        const TrimmedReference reference(in.hostlogkey);
        std::memcpy(record.reference, reference.text, sizeof record.reference);
        record.referenceIsOrderId = reference.IsOrderId();
    }
    // A card transaction that names a campaign code asks for it.
    record.campaignRequested = record.kind == kKindCardTransaction && LengthOf(in.koicode) != 0;
    return {};
}

Failure CCardTransaction::Validate(const CardTransactionInputs& in) {
    return CardRuleBook::Validate(*this, in);
}

}  // namespace poscomm
