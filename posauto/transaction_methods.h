#ifndef POSAUTO_TRANSACTION_METHODS_H
#define POSAUTO_TRANSACTION_METHODS_H

// The transaction methods of the automation class, one row each in the order
// of the type library: the member's name and dispatch id, its arguments with
// their defaults, the export it calls, and only what it passes otherwise than
// the export's parameter list (export_parameters.h) says. An argument feeds
// the export's parameter of the same name. After the call the kept fields are
// set from the method's arguments as the export left them, or blanked: a
// reversal keeps the host log key and the authcode it was given (the card
// reversals pass no authcode to poscomm, so theirs is the client's text).
// The class's declarations, the COM shims and the type library are checked
// against these rows (posauto_interface_test).

#include <cstddef>
#include <iterator>

#include "posauto/export_parameters.h"
#include "posauto/transaction_method.h"

namespace poscomm {

enum class QELTarvixClass::Method {
    AuthTran,
    SaleTran,
    CaptTran,
    AuthReverseTran,
    SaleReverseTran,
    CaptReverseTran,
    ReturnTran,
    ReturnReverseTran,
    PointUsageTran,
    PointInquiryTran,
    PointReverseTran,
    VFTInquiry,
    VFTSale,
    VFTSaleReverse,
    KOIInquiryTran,
    Count
};

namespace methods {

using Q = QELTarvixClass;
using M = Q::Method;
using E = Export;

// clang-format off
inline constexpr MethodRow kRows[] = {
    {M::AuthTran, "DoAuthTran", 0x60030015, M::AuthTran, E::CCTransactionKOI,
        {{"ccno"}, {"expdate"}, {"cvc"}, {"orderid"}, {"amount"}, {"CurrencyCode"},
         {"instnumber"}, {"multpoint", "00"}, {"extpoint", "000000"}},
        {{"trancode", C("0")}},
        {}},
    {M::SaleTran, "DoSaleTran", 0x60030016, M::SaleTran, E::CCTransactionKOI,
        {{"ccno"}, {"expdate"}, {"cvc"}, {"orderid"}, {"amount"}, {"CurrencyCode"},
         {"instnumber"}, {"multpoint", "00"}, {"extpoint", "000000"}},
        {{"trancode", C("5")}},
        {}},
    {M::CaptTran, "DoCaptTran", 0x60030017, M::CaptTran, E::CCTransactionKOI,
        {{"hostlogkey"}, {"authcode"}, {"amount"}, {"CurrencyCode"}, {"instnumber"},
         {"multpoint", "00"}, {"extpoint", "000000"}},
        {{"trancode", C("1")}},
        {{Q::kHostlogkey, "hostlogkey"}, {Q::kAuthcode, "authcode"}}},
    {M::AuthReverseTran, "DoAuthReverseTran", 0x60030018, M::AuthReverseTran, E::CCReversal,
        {{"hostlogkey"}, {"authcode"}},
        {{"trancode", C("0")}},
        {{Q::kHostlogkey, "hostlogkey"}, {Q::kAuthcode, "authcode"}}},
    // The sale and return reversals are the authorisation reversal.
    {M::SaleReverseTran, "DoSaleReverseTran", 0x60030019, M::AuthReverseTran, E::CCReversal,
        {{"hostlogkey"}, {"authcode"}}, {}, {}},
    {M::CaptReverseTran, "DoCaptReverseTran", 0x6003001A, M::CaptReverseTran, E::CCReversal,
        {{"hostlogkey"}, {"authcode"}},
        {{"trancode", C("1")}},
        {{Q::kHostlogkey, "hostlogkey"}, {Q::kAuthcode, "authcode"}}},
    {M::ReturnTran, "DoReturnTran", 0x6003001B, M::ReturnTran, E::CCTransaction,
        {{"hostlogkey"}, {"authcode"}, {"amount"}, {"CurrencyCode"}},
        {{"trancode", C("2")}},
        {{Q::kHostlogkey, "hostlogkey"}, {Q::kAuthcode, "authcode"}}},
    {M::ReturnReverseTran, "DoReturnReverseTran", 0x6003001C, M::AuthReverseTran, E::CCReversal,
        {{"hostlogkey"}, {"authcode"}}, {}, {}},
    {M::PointUsageTran, "DoPointUsageTran", 0x6003001D, M::PointUsageTran, E::PointTransaction,
        {{"ccno"}, {"expdate"}, {"orderid"}, {"amount"}, {"CurrencyCode"}},
        {{"pointtype", C("PNTU")}},
        {}},
    // The balance that poscomm writes as Point and PointTL lands in TPPoint
    // and TPPointTL.
    {M::PointInquiryTran, "DoPointInquiryTran", 0x6003001E, M::PointInquiryTran,
        E::PointTransaction,
        {{"ccno"}, {"expdate"}},
        {{"pointtype", C("PNTI")}, {"Point", F(Q::kTPPoint)}, {"PointTL", F(Q::kTPPointTL)},
         {"TPPoint", F(Q::kPoint)}, {"TPPointTL", F(Q::kPointTL)}},
        {{Q::kPoint}, {Q::kPointTL}}},
    {M::PointReverseTran, "DoPointReverseTran", 0x6003001F, M::PointReverseTran,
        E::PointReversal,
        {{"hostlogkey"}},
        {{"pointtype", C("PNTV")}, {"Point", F(Q::kTPPoint)}, {"PointTL", F(Q::kTPPointTL)}},
        {{Q::kHostlogkey, "hostlogkey"}, {Q::kPoint}, {Q::kPointTL}}},
    // The inquiry's orderid, koicode, hostlogkey and authcode go out in the
    // four message lines and come back into them.
    {M::VFTInquiry, "DoVFTInquiry", 0x60030020, M::VFTInquiry, E::VFTTransactionKOI,
        {{"ccno"}, {"amount"}, {"instnumber"}, {"vftcode"}},
        {{"vftkind", C("3")}, {"orderid", F(Q::kMessageLine1)}, {"koicode", F(Q::kMessageLine2)},
         {"hostlogkey", F(Q::kMessageLine3)}, {"authcode", F(Q::kMessageLine4)}},
        {}},
    {M::VFTSale, "DoVFTSale", 0x60030021, M::VFTSale, E::VFTTransactionKOI,
        {{"ccno"}, {"expdate"}, {"cvc"}, {"orderid"}, {"amount"}, {"CurrencyCode"},
         {"instnumber"}, {"vftcode"}},
        {{"vftkind", C("0")}},
        {}},
    {M::VFTSaleReverse, "DoVFTSaleReverse", 0x60030022, M::VFTSaleReverse, E::VFTTransaction,
        {{"hostlogkey"}, {"authcode"}},
        {{"vftkind", C("1")}},
        {{Q::kHostlogkey, "hostlogkey"}, {Q::kAuthcode, "authcode"}}},
    {M::KOIInquiryTran, "DoKOIInquiryTran", 0x60030023, M::KOIInquiryTran,
        E::KOIInquiryTransaction,
        {{"ccno"}},
        {},
        {}},
};
// clang-format on

}  // namespace methods

constexpr int kMethodCount = static_cast<int>(QELTarvixClass::Method::Count);
static_assert(std::size(methods::kRows) == kMethodCount, "one row per method");

constexpr const MethodRow& RowOf(QELTarvixClass::Method method) {
    return methods::kRows[static_cast<int>(method)];
}

constexpr bool RowsInMethodOrder() {
    for (int i = 0; i < kMethodCount; ++i) {
        if (static_cast<int>(methods::kRows[i].method) != i) return false;
    }
    return true;
}
static_assert(RowsInMethodOrder(), "the rows are in the order of Method");

// A method that runs another takes the same arguments.
constexpr bool SameArguments(const MethodRow& a, const MethodRow& b) {
    if (ArgumentCount(a) != ArgumentCount(b)) return false;
    for (int i = 0; a.arguments[i].name; ++i) {
        if (!SameName(a.arguments[i].name, b.arguments[i].name)) return false;
    }
    return true;
}

// Every parameter of the export gets a text; every argument and override
// names something; an optional argument is followed by optional ones only.
constexpr bool RowIsWhole(const MethodRow& row) {
    if (row.runs != row.method) {
        const MethodRow& runs = RowOf(row.runs);
        return runs.runs == runs.method && SameArguments(row, runs);
    }
    const ParameterList& list = ParametersOf(row.which);
    for (int p = 0; p < list.count; ++p) {
        if (SourceOf(row, list.parameters[p]).from == From::Given) return false;
    }
    auto isParameter = [&list](const char* name) {
        for (int p = 0; p < list.count; ++p) {
            if (SameName(list.parameters[p].name, name)) return true;
        }
        return false;
    };
    for (int o = 0; row.overrides[o].parameter; ++o) {
        if (!isParameter(row.overrides[o].parameter)) return false;
    }
    bool optional = false;
    for (int a = 0; row.arguments[a].name; ++a) {
        bool used = isParameter(row.arguments[a].name);
        for (int k = 0; row.kept[k].field != QELTarvixClass::kFieldCount; ++k) {
            if (row.kept[k].argument && SameName(row.kept[k].argument, row.arguments[a].name))
                used = true;
        }
        if (!used) return false;
        if (optional && !row.arguments[a].defaultText) return false;
        optional = row.arguments[a].defaultText != nullptr;
    }
    return true;
}

constexpr bool EveryRowIsWhole() {
    for (const MethodRow& row : methods::kRows) {
        if (!RowIsWhole(row)) return false;
    }
    return true;
}
static_assert(EveryRowIsWhole(),
              "every parameter of a method's export gets a text, and every argument is used");

// The number of parameters of a member function, to hold a declaration to its
// row.
template <typename Member>
struct MemberParameterCount;
template <typename Class, typename Result, typename... Parameters>
struct MemberParameterCount<Result (Class::*)(Parameters...)> {
    static constexpr int value = sizeof...(Parameters);
};

}  // namespace poscomm

#endif
