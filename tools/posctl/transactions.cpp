#include "tools/posctl/transactions.h"

#include <random>
#include <stdexcept>

#include "poscomm/api/poscomm.h"

// posctl also runs against a library that lacks some of the exports (an
// older build): each is bound weakly and looked at before it is called.
#pragma weak Qel_CCExTransaction_KOI
#pragma weak Qel_CCExTransaction
#pragma weak Qel_CCReturn
#pragma weak Qel_CCReversal
#pragma weak Qel_PointTransaction
#pragma weak Qel_PointReturn
#pragma weak Qel_PointReversal
#pragma weak Qel_VFTTransaction_KOI
#pragma weak Qel_KOIInquiryTransaction

namespace posctl {

const std::vector<InputOption> kInputOptions = {
    {Input::ccno, "ccno", "card number, 16 to 19 digits (KOI and VFT: exactly 16)",
     &TransactionInput::ccno, ""},
    {Input::expdate, "expdate", "card expiry as YYMM, 4 digits (December 2030: 3012)",
     &TransactionInput::expdate, ""},
    {Input::cvc, "cvc", "CVV2: 3 digits, or XXX for a card without one", &TransactionInput::cvc,
     ""},
    {Input::amount, "amount",
     "amount in minor units (kuruş): digits only, at most 12 (42.50 TL: 4250)",
     &TransactionInput::amount, ""},
    {Input::currency, "currency", "currency code, TL or YT", &TransactionInput::currency, "TL"},
    {Input::authcode, "authcode",
     "authorisation code of the earlier transaction, 6 characters (0-9, A-Z)",
     &TransactionInput::authcode, ""},
    {Input::hostlogkey, "hostlogkey",
     "host log key of the earlier transaction, 18 digits (the 11th may be P)",
     &TransactionInput::hostlogkey, ""},
    {Input::orderid, "orderid",
     "order identifier, 24 characters: letters, digits, . _ - / \\ (default: a new one)",
     &TransactionInput::orderid, nullptr},
    {Input::reqno, "reqno", "request number that the host echoes, 3 digits (default: random)",
     &TransactionInput::reqno, nullptr},
    {Input::instnumber, "instnumber", "instalment count, 1 or 2 digits (VFT: at least 2)",
     &TransactionInput::instnumber, "00"},
    {Input::multpoint, "multpoint", "point multiplier, 2 digits", &TransactionInput::multpoint,
     "00"},
    {Input::extpoint, "extpoint", "extra points, 6 digits", &TransactionInput::extpoint, "000000"},
    {Input::koicode, "koicode", "KOI campaign code, a positive number (VFT: 1 to 9)",
     &TransactionInput::koicode, ""},
    {Input::extfield, "extfield",
     "additional reference, up to 24 characters; card transactions then go through "
     "Qel_CCExTransaction, which has no campaign messages or extReply",
     &TransactionInput::extfield, ""},
    {Input::vftcode, "vftcode", "VFT plan code, 4 characters", &TransactionInput::vftcode, ""},
    {Input::trancode, "trancode",
     "transaction code of the transaction being reversed (0 authorisation, 1 capture, "
     "2 return, 5 sale)",
     &TransactionInput::trancode, ""},
};

const InputOption& OptionOf(Input input) {
    for (const InputOption& option : kInputOptions)
        if (option.input == input) return option;
    throw std::logic_error("input without an option");
}

namespace {

template <typename Function>
Function* Bound(Function* function, const char* name) {
    if (function == nullptr) throw MissingExport(name);
    return function;
}
#define POSCTL_EXPORT(name) Bound(&name, #name)

// Card transactions go through the export with every answer field; with an
// additional reference the one that carries it (it draws its own reqno).
int RunCardTransaction(CallBuffers& c) {
    if (c.extField.Text().empty())
        return POSCTL_EXPORT(Qel_CCExTransaction_KOI)(
            c.ownip.data(), c.hostip.data(), c.port.data(), c.mid.data(), c.tid.data(),
            c.ccno.data(), c.expdate.data(), c.amount.data(), c.CurrencyCode.data(),
            c.authcode.data(), c.trancode.data(), c.cvc.data(), c.instnumber.data(),
            c.orderid.data(), c.koicode.data(), c.ApprovedCode.data(), c.ResponseText.data(),
            c.ResponseCode.data(), c.hostlogkey.data(), c.reqno.data(), c.multpoint.data(),
            c.extpoint.data(), c.InstNumber.data(), c.InstAmount.data(), c.extReply.data(),
            c.message[0].data(), c.message[1].data(), c.message[2].data(), c.message[3].data(),
            c.Point.data(), c.PointTL.data(), c.TPPoint.data(), c.TPPointTL.data(), c.empty.data(),
            c.empty.data(), c.empty.data(), c.empty.data(), c.empty.data());
    return POSCTL_EXPORT(Qel_CCExTransaction)(
        c.ownip.data(), c.hostip.data(), c.port.data(), c.mid.data(), c.tid.data(),
        c.trancode.data(), c.ccno.data(), c.expdate.data(), c.extField.data(), c.cvc.data(),
        c.amount.data(), c.CurrencyCode.data(), c.authcode.data(), c.hostlogkey.data(),
        c.instnumber.data(), c.orderid.data(), c.multpoint.data(), c.extpoint.data(),
        c.ApprovedCode.data(), c.ResponseText.data(), c.ResponseCode.data(), c.InstNumber.data(),
        c.InstAmount.data(), c.Point.data(), c.PointTL.data(), c.TPPoint.data(), c.TPPointTL.data(),
        c.empty.data(), c.empty.data(), c.empty.data(), c.empty.data());
}

int RunCardReturn(CallBuffers& c) {
    return POSCTL_EXPORT(Qel_CCReturn)(
        c.ownip.data(), c.hostip.data(), c.port.data(), c.mid.data(), c.tid.data(), c.reqno.data(),
        c.authcode.data(), c.hostlogkey.data(), c.amount.data(), c.ApprovedCode.data(),
        c.ResponseText.data(), c.ResponseCode.data(), c.InstNumber.data(), c.InstAmount.data(),
        c.Point.data(), c.PointTL.data(), c.TPPoint.data(), c.TPPointTL.data());
}

int RunCardReversal(CallBuffers& c) {
    return POSCTL_EXPORT(Qel_CCReversal)(
        c.ownip.data(), c.hostip.data(), c.port.data(), c.mid.data(), c.tid.data(), c.reqno.data(),
        c.hostlogkey.data(), c.trancode.data(), c.ApprovedCode.data(), c.ResponseText.data(),
        c.ResponseCode.data());
}

int RunPointTransaction(CallBuffers& c) {
    return POSCTL_EXPORT(Qel_PointTransaction)(
        c.ownip.data(), c.hostip.data(), c.port.data(), c.mid.data(), c.tid.data(),
        c.trancode.data(), c.ccno.data(), c.expdate.data(), c.amount.data(), c.CurrencyCode.data(),
        c.orderid.data(), c.ApprovedCode.data(), c.ResponseText.data(), c.ResponseCode.data(),
        c.hostlogkey.data(), c.reqno.data(), c.Point.data(), c.PointTL.data(), c.TPPoint.data(),
        c.TPPointTL.data());
}

int RunPointReturn(CallBuffers& c) {
    return POSCTL_EXPORT(Qel_PointReturn)(
        c.ownip.data(), c.hostip.data(), c.port.data(), c.mid.data(), c.tid.data(), c.reqno.data(),
        c.hostlogkey.data(), c.amount.data(), c.CurrencyCode.data(), c.ApprovedCode.data(),
        c.ResponseText.data(), c.ResponseCode.data(), c.Point.data(), c.PointTL.data(),
        c.TPPoint.data(), c.TPPointTL.data());
}

int RunPointReversal(CallBuffers& c) {
    return POSCTL_EXPORT(Qel_PointReversal)(c.ownip.data(), c.hostip.data(), c.port.data(),
                                            c.mid.data(), c.tid.data(), c.trancode.data(),
                                            c.reqno.data(), c.empty.data(), c.ApprovedCode.data(),
                                            c.ResponseText.data(), c.ResponseCode.data(),
                                            c.hostlogkey.data(), c.Point.data(), c.PointTL.data());
}

// Every VFT operation, selected by vftkind (carried in trancode).
int RunVftTransaction(CallBuffers& c) {
    return POSCTL_EXPORT(Qel_VFTTransaction_KOI)(
        c.hostip.data(), c.ownip.data(), c.port.data(), c.mid.data(), c.tid.data(),
        c.trancode.data(), c.ccno.data(), c.expdate.data(), c.cvc.data(), c.extField.data(),
        c.vftcode.data(), c.amount.data(), c.CurrencyCode.data(), c.instnumber.data(),
        c.orderid.data(), c.koicode.data(), c.hostlogkey.data(), c.authcode.data(),
        c.ApprovedCode.data(), c.InstNumber.data(), c.InstAmount.data(), c.Point.data(),
        c.PointTL.data(), c.TPPoint.data(), c.TPPointTL.data(), c.VFTAmount.data(),
        c.VFTRate.data(), c.VFTDayCount.data(), c.ResponseCode.data(), c.ResponseText.data());
}

int RunKoiInquiry(CallBuffers& c) {
    auto& r = c.CampRecord;
    return POSCTL_EXPORT(Qel_KOIInquiryTransaction)(
        c.hostip.data(), c.ownip.data(), c.port.data(), c.mid.data(), c.tid.data(), c.ccno.data(),
        c.ApprovedCode.data(), c.CampMessageCount.data(), r[0].data(), r[1].data(), r[2].data(),
        r[3].data(), r[4].data(), r[5].data(), r[6].data(), r[7].data(), r[8].data(), r[9].data(),
        c.ResponseCode.data(), c.ResponseText.data());
}

using I = Input;
// Short names for the three needs keep an input and its need on one line in the tables below.
constexpr Need req = Need::required;
constexpr Need opt = Need::optional;
constexpr Need dflt = Need::defaulted;
using O = Output;

const std::vector<InputUse> kCardByCard = {
    {I::ccno, req},       {I::expdate, req},   {I::cvc, req},     {I::amount, req},
    {I::currency, dflt},  {I::orderid, dflt},  {I::reqno, dflt},  {I::instnumber, dflt},
    {I::multpoint, dflt}, {I::extpoint, dflt}, {I::koicode, opt}, {I::extfield, opt}};

// The export that carries the additional reference draws its own reqno and
// has no campaign code.
const std::vector<std::pair<Input, Input>> kCardExtConflicts = {{I::extfield, I::koicode},
                                                                {I::extfield, I::reqno}};
// Rows that use this pair mark both inputs as optional, since either one can name the earlier
// transaction. The pair excludes giving both, and the row's referenced flag marks the command as
// one that works by such a reference.
const std::vector<std::pair<Input, Input>> kByReference = {{I::hostlogkey, I::orderid}};

const std::vector<Output> kCardAnswer = {
    O::ApprovedCode, O::ResponseCode, O::ResponseText, O::authcode, O::hostlogkey,
    O::InstNumber,   O::InstAmount,   O::Point,        O::PointTL,  O::TPPoint,
    O::TPPointTL,    O::extReply,     O::messages};
const std::vector<Output> kCodeAndText = {O::ApprovedCode, O::ResponseCode, O::ResponseText};
const std::vector<Output> kPointAnswer = {O::ApprovedCode, O::ResponseCode, O::ResponseText,
                                          O::hostlogkey,   O::Point,        O::PointTL,
                                          O::TPPoint,      O::TPPointTL};
const std::vector<Output> kVftSaleAnswer = {
    O::ApprovedCode, O::ResponseCode, O::ResponseText, O::hostlogkey, O::authcode,
    O::InstNumber,   O::InstAmount,   O::Point,        O::PointTL,    O::TPPoint,
    O::TPPointTL,    O::VFTAmount,    O::VFTRate,      O::VFTDayCount};

}  // namespace

const std::vector<Transaction> kTransactions = {
    {"auth", nullptr, "Authorise an amount on a card (capture it later)", "0", false, kCardByCard,
     kCardExtConflicts, kCardAnswer, RunCardTransaction,
     "posctl auth --ccno 4938410000000018 --expdate 3012 --cvc 123 --amount 15000", true, false,
     Checks::card},
    {"sale", nullptr, "Sell on a card: authorisation and capture in one", "5", false, kCardByCard,
     kCardExtConflicts, kCardAnswer, RunCardTransaction,
     "posctl sale --ccno 4938410000000018 --expdate 3012 --cvc 123 --amount 4250", true, false,
     Checks::card},
    {"capture",
     nullptr,
     "Capture an earlier authorisation",
     "1",
     false,
     {{I::hostlogkey, req},
      {I::authcode, req},
      {I::amount, req},
      {I::currency, dflt},
      {I::reqno, dflt},
      {I::instnumber, dflt},
      {I::multpoint, dflt},
      {I::extpoint, dflt},
      {I::koicode, opt},
      {I::extfield, opt}},
     kCardExtConflicts,
     kCardAnswer,
     RunCardTransaction,
     "posctl capture --hostlogkey HOSTLOGKEY --authcode AUTHCODE --amount 15000",
     true,
     false,
     Checks::card},
    {"return",
     nullptr,
     "Return (refund) an amount of an earlier sale or capture",
     nullptr,
     false,
     {{I::hostlogkey, req}, {I::authcode, req}, {I::amount, req}, {I::reqno, dflt}},
     {},
     {O::ApprovedCode, O::ResponseCode, O::ResponseText, O::authcode, O::hostlogkey, O::InstNumber,
      O::InstAmount, O::Point, O::PointTL, O::TPPoint, O::TPPointTL},
     RunCardReturn,
     "posctl return --hostlogkey HOSTLOGKEY --authcode AUTHCODE --amount 1000",
     true,
     false,
     Checks::card},
    {"reverse",
     nullptr,
     "Reverse an earlier card transaction",
     nullptr,
     true,
     {{I::hostlogkey, opt}, {I::orderid, opt}, {I::trancode, req}, {I::reqno, dflt}},
     kByReference,
     kCodeAndText,
     RunCardReversal,
     "posctl reverse --trancode 5 --hostlogkey HOSTLOGKEY   (or --orderid ORDERID)",
     true,
     false,
     Checks::card},
    {"point-usage",
     nullptr,
     "Pay with loyalty points",
     "PNTU",
     false,
     {{I::ccno, req},
      {I::expdate, req},
      {I::amount, req},
      {I::currency, dflt},
      {I::orderid, dflt},
      {I::reqno, dflt}},
     {},
     kPointAnswer,
     RunPointTransaction,
     "posctl point-usage --ccno 4938410000000018 --expdate 3012 --amount 500",
     true,
     false,
     Checks::card},
    {"point-inquiry",
     nullptr,
     "Ask for the loyalty point balance of a card",
     "PNTI",
     false,
     {{I::ccno, req}, {I::expdate, req}, {I::reqno, dflt}},
     {},
     {O::ApprovedCode, O::ResponseCode, O::ResponseText, O::Point, O::PointTL, O::TPPoint,
      O::TPPointTL},
     RunPointTransaction,
     "posctl point-inquiry --ccno 4938410000000018 --expdate 3012",
     true,
     false,
     Checks::card},
    {"point-return",
     nullptr,
     "Give back points of an earlier point usage",
     nullptr,
     false,
     {{I::hostlogkey, req}, {I::amount, req}, {I::currency, dflt}, {I::reqno, dflt}},
     {},
     {O::ApprovedCode, O::ResponseCode, O::ResponseText, O::Point, O::PointTL, O::TPPoint,
      O::TPPointTL},
     RunPointReturn,
     "posctl point-return --hostlogkey HOSTLOGKEY --amount 500",
     true,
     false,
     Checks::card},
    {"point-reverse",
     nullptr,
     "Reverse an earlier point transaction",
     "PNTV",
     true,
     {{I::hostlogkey, opt}, {I::orderid, opt}, {I::reqno, dflt}},
     kByReference,
     {O::ApprovedCode, O::ResponseCode, O::ResponseText, O::Point, O::PointTL},
     RunPointReversal,
     "posctl point-reverse --hostlogkey HOSTLOGKEY   (or --orderid ORDERID)",
     true,
     false,
     Checks::card},
    {"koi-inquiry",
     "koi",
     "Ask which campaigns (KOI) apply to a card",
     nullptr,
     false,
     {{I::ccno, req}},
     {},
     {O::ApprovedCode, O::ResponseCode, O::ResponseText, O::CampMessageCount, O::CampRecords},
     RunKoiInquiry,
     "posctl koi-inquiry --ccno 4938410000003004",
     false,
     false,
     Checks::koi},
    {"vft-sale",
     nullptr,
     "Sell on a VFT instalment plan (the plan decides the interest)",
     "0",
     false,
     {{I::ccno, req},
      {I::expdate, req},
      {I::cvc, opt},
      {I::vftcode, req},
      {I::amount, req},
      {I::instnumber, req},
      {I::currency, dflt},
      {I::orderid, dflt},
      {I::koicode, opt},
      {I::extfield, opt}},
     {},
     kVftSaleAnswer,
     RunVftTransaction,
     "posctl vft-sale --ccno 4938410000000018 --expdate 3012 --cvc 123 --vftcode VF06 --amount "
     "30000 --instnumber 3",
     false,
     false,
     Checks::vft},
    {"vft-reverse",
     nullptr,
     "Reverse an earlier VFT sale",
     "1",
     true,
     {{I::hostlogkey, opt}, {I::orderid, opt}, {I::authcode, opt}},
     kByReference,
     kVftSaleAnswer,
     RunVftTransaction,
     "posctl vft-reverse --hostlogkey HOSTLOGKEY --authcode AUTHCODE   (or --orderid ORDERID)",
     false,
     true,
     Checks::vft},
    {"vft-return",
     "vft-66",
     "Send the VFT operation \"66\" for an earlier VFT sale: its host log key, authorisation code "
     "and an optional amount",
     "2",
     false,
     {{I::hostlogkey, req}, {I::authcode, req}, {I::amount, opt}},
     {},
     kVftSaleAnswer,
     RunVftTransaction,
     "posctl vft-return --hostlogkey HOSTLOGKEY --authcode AUTHCODE --amount 1000",
     false,
     false,
     Checks::vft},
    {"vft-inquiry",
     nullptr,
     "Ask what a VFT plan gives for a card, an amount and a count",
     "3",
     false,
     {{I::ccno, req}, {I::vftcode, req}, {I::amount, req}, {I::instnumber, req}},
     {},
     {O::ApprovedCode, O::ResponseCode, O::ResponseText, O::InstNumber, O::InstAmount, O::VFTAmount,
      O::VFTRate, O::VFTDayCount},
     RunVftTransaction,
     "posctl vft-inquiry --ccno 4938410000000018 --vftcode VF06 --amount 30000 --instnumber 3",
     false,
     false,
     Checks::vft},
};

std::string RandomReqno() {
    std::random_device entropy;
    std::uniform_int_distribution<int> draw(1, 999);
    std::string text = std::to_string(draw(entropy));
    return std::string(3 - text.size(), '0') + text;
}

std::string NewOrderId() {
    static const char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::random_device entropy;
    std::uniform_int_distribution<int> draw(0, sizeof kAlphabet - 2);
    std::string id = "POSCTL";
    while (id.size() < 24) id += kAlphabet[draw(entropy)];
    return id;
}

}  // namespace posctl
