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

}  // namespace

// The checks that read or keep more than one text; friends of the record.
// The card rules have no failure texts: the driver gives none for them.
class CardRuleBook {
  public:
    // What a rule reads (the caller's texts) and keeps (the record's working
    // copies and flags).
    struct Subject {
        CCardTransaction& record;
        const CardTransactionInputs& in;
    };
    using Rule = CheckRule<Subject>;
    using Check = bool (*)(Subject&);

    static bool InstalmentCountAllowed(Subject& s) {
        return !IsInstalmentCode(s.in) || !IsOneOf(s.in.instnumber, {"00", "01"});
    }

    static bool PointsNotCombined(Subject& s) {
        return !(NumericValue(s.in.extpoint) > 0 && NumericValue(s.in.multpoint) != 0);
    }

    // None, or a figure of at least 1 (which asks for the campaign).
    static bool CampaignCode(Subject& s) {
        return LengthOf(s.in.koicode) == 0 || NumericValue(s.in.koicode) >= 1;
    }

    // Digits, at most 12: a longer amount is refused, never cut (its row
    // pads it to 12).
    static bool Amount(Subject& s) { return IsDigitsOfLength(s.in.amount, 1, 12); }

    // The reference of a reversal, trimmed (in the caller's buffer too): an
    // order id when it has 24 characters, else it must be a host log key
    // (next rule).
    static bool ReferenceAsOrderId(Subject& s) {
        CCardTransaction& record = s.record;
        const CardTransactionInputs& in = s.in;
        if (in.referenceBuffer && in.referenceBuffer == in.hostlogkey)
            TrimInPlace(in.referenceBuffer);
        const char* text = in.hostlogkey;
        if (!text) return true;
        const char* begin = text;
        while (IsBlank(*begin)) ++begin;
        const char* end = begin + std::strlen(begin);
        while (end > begin && IsBlank(end[-1])) --end;
        const size_t length = static_cast<size_t>(end - begin);
        if (length >= sizeof record.reference)
            return true;  // neither form; the next rule refuses it
        std::memcpy(record.reference, begin, length);
        record.reference[length] = '\0';
        if (length != 24) return true;
        if (!OrderIdValid(record.reference)) return false;
        record.referenceIsOrderId = true;
        return true;
    }

    static bool ReferenceAsHostLogKey(Subject& s) {
        return s.record.referenceIsOrderId || HostLogKeyValid(s.record.reference);
    }

    template <bool (*Accepts)(const char*), const char* CardTransactionInputs::*Field>
    static bool FieldRule(Subject& s) {
        return Accepts(s.in.*Field);
    }

    // A rule that only applies when `Applies` holds.
    template <bool (*Applies)(const CardTransactionInputs&), Check Inner>
    static bool When(Subject& s) {
        return !Applies(s.in) || Inner(s);
    }

    static int Validate(CCardTransaction& record, const CardTransactionInputs& in);

  private:
    // A blank is the space character only, as for the shared TrimBlanks; a
    // tab or a line end is part of the reference.
    static bool IsBlank(char c) { return c == ' '; }

    // Trims the blanks off both ends of text; writes only when there are
    // any.
    static void TrimInPlace(char* text) {
        const char* begin = text;
        while (IsBlank(*begin)) ++begin;
        const char* end = begin + std::strlen(begin);
        while (end > begin && IsBlank(end[-1])) --end;
        const size_t length = static_cast<size_t>(end - begin);
        if (begin != text) std::memmove(text, begin, length);
        if (text[length] != '\0') text[length] = '\0';
    }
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
    {"reference as order id", &Book::ReferenceAsOrderId, QEL_RESULT_INVALID_ORDERID, nullptr,
     nullptr},
    {"reference as host log key", &Book::ReferenceAsHostLogKey, QEL_RESULT_INVALID_HOSTLOGKEY,
     nullptr, nullptr},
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
    {"reference as order id", &Book::ReferenceAsOrderId, QEL_RESULT_INVALID_ORDERID, nullptr,
     nullptr},
    {"reference as host log key", &Book::ReferenceAsHostLogKey, QEL_RESULT_INVALID_HOSTLOGKEY,
     nullptr, nullptr},
};

// The rule tables of each kind; the common rules run before them all.
using CardChecks = KindChecks<Book::Subject, int>;
const CardChecks kChecksByKind[] = {
    {kKindCardTransaction, {kCardTransactionRules}},
    {kKindCardReversal, {kCardReversalRules}},
    {kKindPointTransaction, {kPointTransactionRules}},
    {kKindPointReversal, {kPointReversalRules}},
};

constexpr int kUnknownKind = QEL_RESULT_UNKNOWN_KIND;

}  // namespace

int CardRuleBook::Validate(CCardTransaction& record, const CardTransactionInputs& in) {
    record.referenceIsOrderId = record.campaignRequested = record.validated = false;
    SecureWipe(record.reference, sizeof record.reference);
    Subject subject{record, in};
    const Failure common = RunChecks(subject, kCommonRules);
    if (common.Failed()) return common.code;
    const CardChecks* checks = ChecksOfKind(kChecksByKind, record.kind);
    if (checks == nullptr) return kUnknownKind;
    const Failure failure = RunChecks(subject, *checks);
    record.validated = !failure.Failed();
    // A card transaction that names a campaign code asks for it.
    record.campaignRequested =
        record.validated && record.kind == kKindCardTransaction && LengthOf(in.koicode) != 0;
    return failure.code;
}

int CCardTransaction::Validate(const CardTransactionInputs& in) {
    return CardRuleBook::Validate(*this, in);
}

}  // namespace poscomm
