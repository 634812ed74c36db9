// The checks of a card or point transaction: which texts each kind accepts,
// which code a refused text gives, and in which order the rules run.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "poscomm/card/card.h"

namespace poscomm {
namespace {

// The caller's texts as owned strings; null stands for a missing pointer.
struct Texts {
    // Together with Valid() these defaults pass for kinds 2, 4, 6 and 7, so a row needs to name
    // only the texts it changes.
    std::string hostip = "127.0.0.1", port = "5000", mid = "0123456789", tid = "12345678";
    std::string ccno = "4000123412341234", expdate = "2612", extField = "", amount = "1500";
    std::string authcode = "A1B2C3", trancode = "0", cvc = "123", instnumber = "1";
    // The lengths matter: an order id has 24 characters and a host log key 18. A reversal takes
    // either one through hostlogkey and tells them apart.
    std::string orderid = "ORDER-2026.12/22_0000001", hostlogkey = "123456789012345678";
    std::string reqno = "042", multpoint = "00", extpoint = "000000", CurrencyCode = "TL";
    // Six characters including the leading blank; a card authorisation refuses five with 148. An
    // empty koicode is valid and means that no campaign is requested.
    std::string koicode = "", versionText = " 2.3.4";
    // A missing pointer and an empty text are different inputs: an empty hostip passes, a null one
    // gives 134. nullReference stands for hostlogkey.
    bool nullHost = false, nullAmount = false, nullReference = false;

    // The pointers refer to this object's strings, so it has to outlive the inputs, and changes
    // must be made before this call.
    CardTransactionInputs Inputs() const {
        CardTransactionInputs in;
        in.ownip = "10.0.0.1";
        in.hostip = nullHost ? nullptr : hostip.c_str();
        in.port = port.c_str();
        in.mid = mid.c_str();
        in.tid = tid.c_str();
        in.ccno = ccno.c_str();
        in.expdate = expdate.c_str();
        in.extField = extField.c_str();
        in.amount = nullAmount ? nullptr : amount.c_str();
        in.authcode = authcode.c_str();
        in.trancode = trancode.c_str();
        in.cvc = cvc.c_str();
        in.instnumber = instnumber.c_str();
        in.orderid = orderid.c_str();
        in.hostlogkey = nullReference ? nullptr : hostlogkey.c_str();
        in.reqno = reqno.c_str();
        in.multpoint = multpoint.c_str();
        in.extpoint = extpoint.c_str();
        in.CurrencyCode = CurrencyCode.c_str();
        in.koicode = koicode.c_str();
        in.versionText = versionText.c_str();
        return in;
    }
};

using Change = void (*)(Texts&);

// What one Validate call leaves behind: the code, which is 0 for accepted texts, and the two
// answers the record gives afterwards about the campaign and the form of the reference.
struct Outcome {
    int code;
    bool campaign;
    bool orderId;
};

Outcome Validate(int kind, const Texts& texts) {
    CCardTransaction record(kind);
    const int code = record.Validate(texts.Inputs()).code;
    return {code, record.IsCampaignRequested(), record.IsReferenceOrderId()};
}

// Texts that pass for the kind and transaction code.
Texts Valid(int kind, const char* code) {
    Texts t;
    t.trancode = code;
    // Reversals start without card data. If a check of ccno, expdate or cvc were added to them,
    // their accepted rows would fail with 131, 138 or 139.
    if (kind == kKindCardReversal || kind == kKindPointReversal) t.ccno = t.expdate = t.cvc = "";
    return t;
}

// --- accepted and refused texts ------------------------------------------------

struct FieldCase {
    const char* name;
    int kind;
    const char* code;  // trancode or pointtype
    // Null keeps the valid texts, for rows where the kind or code is itself the input, such as
    // trancode 6 giving 184.
    Change change;
    int expected;
    // The values are positional, so a row that expects an order id has to write out the campaign
    // as well: 0, false, true.
    bool campaign = false;
    bool orderId = false;
};

// The doubled backslash counts as one character, which makes 24. The rows build on that length:
// one more letter gives 25 and the code 132.
const std::string kOrderId = "AZaz09-./\\_Zz0123456789X";  // 24, every class of character

const FieldCase kFieldCases[] = {
    // Every kind first checks the connection and the merchant.
    {"host missing", 2, "0", [](Texts& t) { t.nullHost = true; }, 134},
    {"host empty passes", 2, "0", [](Texts& t) { t.hostip = ""; }, 0},
    {"port of 5 digits", 2, "0", [](Texts& t) { t.port = "65535"; }, 0},
    {"port of 6 digits", 2, "0", [](Texts& t) { t.port = "123456"; }, 135},
    // Five digits that name no port: 0, and values above 65535, which cut
    // to 16 bits would dial another port.
    {"port 0", 2, "0", [](Texts& t) { t.port = "00000"; }, 135},
    {"port above the last", 2, "0", [](Texts& t) { t.port = "65536"; }, 135},
    {"port 70000", 4, "5", [](Texts& t) { t.port = "70000"; }, 135},
    {"port empty", 2, "0", [](Texts& t) { t.port = ""; }, 135},
    {"port with letter", 6, "PNTI", [](Texts& t) { t.port = "80a"; }, 135},
    {"mid of 9 digits", 4, "0", [](Texts& t) { t.mid = "012345678"; }, 142},
    {"tid of 9 digits", 7, "PNTV", [](Texts& t) { t.tid = "123456789"; }, 143},
    // Kind 2: the card data.
    {"ccno of 15 digits", 2, "0", [](Texts& t) { t.ccno = "400012341234123"; }, 131},
    {"ccno of 19 digits", 2, "5", [](Texts& t) { t.ccno = "4000123412341234567"; }, 0},
    {"ccno of 20 digits", 2, "3", [](Texts& t) { t.ccno = "40001234123412345678"; }, 131},
    {"ccno with blank", 2, "0", [](Texts& t) { t.ccno = "4000 123412341234"; }, 131},
    {"expdate of 3 digits", 2, "0", [](Texts& t) { t.expdate = "126"; }, 138},
    {"cvc XXX", 2, "0", [](Texts& t) { t.cvc = "XXX"; }, 0},
    {"cvc xxx", 2, "5", [](Texts& t) { t.cvc = "xxx"; }, 0},
    {"cvc XxX", 2, "0", [](Texts& t) { t.cvc = "XxX"; }, 139},
    {"cvc ABC", 2, "0", [](Texts& t) { t.cvc = "ABC"; }, 139},
    {"cvc of 4 digits", 2, "0", [](Texts& t) { t.cvc = "1234"; }, 139},
    {"orderid of every class", 2, "0", [](Texts& t) { t.orderid = kOrderId; }, 0},
    {"orderid with #", 2, "0", [](Texts& t) { t.orderid = "ORDER#2026.12/22_0000001"; }, 144},
    {"orderid of 23", 2, "0", [](Texts& t) { t.orderid = "ORDER-2026.12/22_000000"; }, 144},
    {"versionText of 5", 2, "0", [](Texts& t) { t.versionText = "2.3.4"; }, 148},
    {"card data skips host log key", 2, "0", [](Texts& t) { t.hostlogkey = t.authcode = ""; }, 0},
    // Kind 2: the earlier transaction's references.
    {"capture skips card data", 2, "1",
     [](Texts& t) { t.ccno = t.expdate = t.cvc = t.orderid = t.versionText = ""; }, 0},
    {"hostlogkey with P at 11th", 2, "2", [](Texts& t) { t.hostlogkey = "1234567890P1234567"; }, 0},
    {"hostlogkey with P at 10th", 2, "1", [](Texts& t) { t.hostlogkey = "123456789P01234567"; },
     132},
    {"hostlogkey of 17", 2, "4", [](Texts& t) { t.hostlogkey = "12345678901234567"; }, 132},
    {"authcode lower case", 2, "1", [](Texts& t) { t.authcode = "a1b2c3"; }, 133},
    {"authcode of 5", 2, "2", [](Texts& t) { t.authcode = "A1B2C"; }, 133},
    // Kind 2: codes, instalments, points, campaign, amount, currency.
    {"trancode 6", 2, "6", nullptr, 184},
    {"trancode 00", 2, "00", nullptr, 184},
    {"trancode empty", 2, "", nullptr, 184},
    {"reqno of 2", 2, "0", [](Texts& t) { t.reqno = "42"; }, 181},
    {"instnumber of 3", 2, "0", [](Texts& t) { t.instnumber = "123"; }, 140},
    {"instnumber empty", 2, "0", [](Texts& t) { t.instnumber = ""; }, 140},
    {"instalment auth with 00", 2, "3", [](Texts& t) { t.instnumber = "00"; }, 140},
    {"instalment capture with 01", 2, "4", [](Texts& t) { t.instnumber = "01"; }, 140},
    {"instalment auth with 0", 2, "3", [](Texts& t) { t.instnumber = "0"; }, 0},
    {"instalment auth with 1", 2, "3", [](Texts& t) { t.instnumber = "1"; }, 0},
    {"authorisation with 01", 2, "0", [](Texts& t) { t.instnumber = "01"; }, 0},
    {"extpoint of 5", 2, "0", [](Texts& t) { t.extpoint = "00001"; }, 186},
    {"multpoint of 1", 2, "0", [](Texts& t) { t.multpoint = "2"; }, 187},
    {"extpoint with multpoint", 2, "0",
     [](Texts& t) {
         t.extpoint = "000010";
         t.multpoint = "02";
     },
     180},
    {"multpoint without extpoint", 2, "0", [](Texts& t) { t.multpoint = "05"; }, 0},
    {"extpoint without multpoint", 2, "0", [](Texts& t) { t.extpoint = "000100"; }, 0},
    {"koicode empty", 2, "0", [](Texts& t) { t.koicode = ""; }, 0, false},
    {"koicode 007", 2, "0", [](Texts& t) { t.koicode = "007"; }, 0, true},
    {"koicode on capture", 2, "1", [](Texts& t) { t.koicode = "12"; }, 0, true},
    {"koicode 0", 2, "0", [](Texts& t) { t.koicode = "0"; }, 157},
    {"koicode of letters", 2, "0", [](Texts& t) { t.koicode = "ABC"; }, 157},
    {"koicode negative", 2, "0", [](Texts& t) { t.koicode = "-5"; }, 157},
    {"amount of 12", 2, "0", [](Texts& t) { t.amount = "999999999999"; }, 0},
    {"amount of 13 is never cut", 2, "0", [](Texts& t) { t.amount = "0000000001500"; }, 137},
    {"amount with letter", 2, "0", [](Texts& t) { t.amount = "15O0"; }, 137},
    {"amount empty", 2, "1", [](Texts& t) { t.amount = ""; }, 137},
    {"amount missing", 2, "0", [](Texts& t) { t.nullAmount = true; }, 137},
    {"currency YT", 2, "0", [](Texts& t) { t.CurrencyCode = "YT"; }, 0},
    {"currency tl", 2, "0", [](Texts& t) { t.CurrencyCode = "tl"; }, 147},
    // Kind 4: the reference of the reversed transaction, trimmed.
    {"reversal by host log key", 4, "0", nullptr, 0},
    {"reversal by padded order id", 4, "5",
     [](Texts& t) { t.hostlogkey = "  " + kOrderId + "   "; }, 0, false, true},
    {"a tab is no blank", 4, "5", [](Texts& t) { t.hostlogkey = kOrderId + "\t"; }, 132},
    {"a line end is no blank", 7, "PNTV", [](Texts& t) { t.hostlogkey = "\n123456789012345678"; },
     132},
    {"reversal by bad order id", 4, "1",
     [](Texts& t) { t.hostlogkey = " ORDER#2026.12/22_0000001"; }, 144},
    {"reversal by 20 characters", 4, "2", [](Texts& t) { t.hostlogkey = "12345678901234567890"; },
     132},
    {"reversal by 25 characters", 4, "0", [](Texts& t) { t.hostlogkey = kOrderId + "A"; }, 132},
    {"reversal by padded host log key", 4, "0",
     [](Texts& t) { t.hostlogkey = " 1234567890P1234567 "; }, 0},
    {"reversal without reference", 4, "0", [](Texts& t) { t.nullReference = true; }, 132},
    {"reversal of instalment auth", 4, "3", nullptr, 184},
    {"reversal of instalment capture", 4, "4", nullptr, 184},
    {"reversal of trancode 7", 4, "7", nullptr, 184},
    {"reversal needs no card data", 4, "2",
     [](Texts& t) { t.amount = t.CurrencyCode = t.orderid = t.authcode = "x"; }, 0},
    // Kind 6: what each point code needs.
    {"point inquiry needs card only", 6, "PNTI",
     [](Texts& t) { t.amount = t.CurrencyCode = t.orderid = t.hostlogkey = ""; }, 0},
    {"point reversal code on kind 6", 6, "PNTV",
     [](Texts& t) { t.amount = t.CurrencyCode = t.orderid = ""; }, 0},
    {"point inquiry bad expiry", 6, "PNTI", [](Texts& t) { t.expdate = "26"; }, 138},
    {"point usage bad currency", 6, "PNTU", [](Texts& t) { t.CurrencyCode = "EU"; }, 147},
    {"point usage bad order id", 6, "PNTU", [](Texts& t) { t.orderid = ""; }, 144},
    {"point usage long amount", 6, "PNTU", [](Texts& t) { t.amount = "1234567890123"; }, 137},
    {"point return needs amount and key", 6, "PNTR",
     [](Texts& t) { t.ccno = t.expdate = t.CurrencyCode = t.orderid = ""; }, 0},
    {"point return bad key", 6, "PNTR", [](Texts& t) { t.hostlogkey = kOrderId; }, 132},
    {"point code lower case", 6, "pntu", nullptr, 185},
    {"point code of card", 6, "0", nullptr, 185},
    // Kind 7: as the card reversal, with a point code.
    {"point reversal by order id", 7, "PNTV", [](Texts& t) { t.hostlogkey = kOrderId; }, 0, false,
     true},
    {"point reversal by 19 digits", 7, "PNTV",
     [](Texts& t) { t.hostlogkey = "1234567890123456789"; }, 132},
    {"point reversal bad code", 7, "PNTX", nullptr, 185},
    // Other kinds: after the common checks.
    {"kind 3", 3, "0", nullptr, 188},
    {"kind 5", 5, "0", nullptr, 188},
    {"kind 5 bad mid first", 5, "0", [](Texts& t) { t.mid = "1"; }, 142},
};

TEST(CardValidation, AcceptsAndRefusesEachFieldWithItsCode) {
    for (const FieldCase& c : kFieldCases) {
        // The code is set before the change runs, so a change can still replace it.
        Texts texts = Valid(c.kind, c.code);
        if (c.change) c.change(texts);
        const Outcome got = Validate(c.kind, texts);
        EXPECT_EQ(got.code, c.expected) << c.name;
        // The campaign and order id answers are compared for accepted texts only; a row that
        // expects a refusal makes no statement about them.
        if (c.expected == 0) {
            EXPECT_EQ(got.campaign, c.campaign) << c.name;
            EXPECT_EQ(got.orderId, c.orderId) << c.name;
        }
    }
}

// --- order of the rules ------------------------------------------------------------
// Each sequence lists one breaking change per rule, in the order the rules
// run. Breaking rule i and every rule after it must report rule i; the
// changes are applied last to first so that an earlier rule's change wins
// where two touch the same text.

struct Breaker {
    // Must break its own rule and leave the rules before it intact, otherwise an earlier code
    // would be reported in place of this one.
    Change change;
    int code;
};

struct OrderCase {
    const char* name;
    int kind;
    // Selects which rules run after the code check, so it has to fit the list: PNTR leads to the
    // host log key, PNTU to the card and the order id.
    const char* code;
    // The position in the list is what the test checks. Moving a check in Validate means moving
    // its entry here too.
    std::vector<Breaker> rules;
};

// These run before the kind itself is looked at: kind 5 with a bad mid gives 142 and not 188.
const Breaker kCommon[] = {
    {[](Texts& t) { t.nullHost = true; }, 134},
    {[](Texts& t) { t.port = "x"; }, 135},
    {[](Texts& t) { t.mid = "x"; }, 142},
    {[](Texts& t) { t.tid = "x"; }, 143},
};

const Breaker kBadReqno{[](Texts& t) { t.reqno = "x"; }, 181};
const Breaker kBadAmount{[](Texts& t) { t.amount = "x"; }, 137};
const Breaker kBadCurrency{[](Texts& t) { t.CurrencyCode = "x"; }, 147};
const Breaker kBadOrderId{[](Texts& t) { t.orderid = "x"; }, 144};
const Breaker kBadCard{[](Texts& t) { t.ccno = "x"; }, 131};
const Breaker kBadExpiry{[](Texts& t) { t.expdate = "x"; }, 138};
const Breaker kBadHostLogKey{[](Texts& t) { t.hostlogkey = "x"; }, 132};
const Breaker kBadPointCode{[](Texts& t) { t.trancode = "x"; }, 185};
const Breaker kBadReferenceOrderId{[](Texts& t) { t.hostlogkey = "ORDER#2026.12/22_0000001"; },
                                   144};

std::vector<Breaker> WithCommon(std::vector<Breaker> rules) {
    // The parameter is a copy, so putting the common rules in front does not alter the caller's
    // list.
    rules.insert(rules.begin(), std::begin(kCommon), std::end(kCommon));
    return rules;
}

const std::vector<Breaker> kCardHead = {
    {[](Texts& t) { t.trancode = "9"; }, 184},
    kBadReqno,
    {[](Texts& t) { t.instnumber = "x"; }, 140},
};
const std::vector<Breaker> kCardPoints = {
    {[](Texts& t) { t.extpoint = "x"; }, 186},
    {[](Texts& t) { t.multpoint = "x"; }, 187},
    {[](Texts& t) {
         t.extpoint = "000001";
         t.multpoint = "01";
     },
     180},
    {[](Texts& t) { t.koicode = "x"; }, 157},
};

// Adds the common rules once, after the parts are joined, so no part may contain them itself. For
// the authorisation this gives 4 + 3 + 4 + 7 = 18 rules.
std::vector<Breaker> Join(std::initializer_list<std::vector<Breaker>> parts) {
    std::vector<Breaker> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return WithCommon(all);
}

const OrderCase kOrderCases[] = {
    {"authorisation", 2, "0",
     Join({kCardHead,
           kCardPoints,
           {kBadOrderId,
            kBadCard,
            kBadExpiry,
            {[](Texts& t) { t.cvc = "x"; }, 139},
            {[](Texts& t) { t.versionText = "x"; }, 148},
            kBadAmount,
            kBadCurrency}})},
    {"instalment authorisation", 2, "3",
     Join({kCardHead,
           {{[](Texts& t) { t.instnumber = "01"; }, 140}},
           kCardPoints,
           {kBadOrderId, kBadAmount}})},
    {"capture", 2, "1",
     Join({kCardHead,
           kCardPoints,
           {kBadHostLogKey, {[](Texts& t) { t.authcode = "x"; }, 133}, kBadAmount, kBadCurrency}})},
    {"card reversal", 4, "0",
     Join({{{[](Texts& t) { t.trancode = "4"; }, 184},
            kBadReqno,
            kBadReferenceOrderId,
            kBadHostLogKey}})},
    {"point return", 6, "PNTR", Join({{kBadReqno, kBadPointCode, kBadAmount, kBadHostLogKey}})},
    {"point usage", 6, "PNTU",
     Join({{kBadReqno, kBadPointCode, kBadCard, kBadExpiry, kBadAmount, kBadCurrency,
            kBadOrderId}})},
    {"point inquiry", 6, "PNTI", Join({{kBadReqno, kBadPointCode, kBadCard, kBadExpiry}})},
    {"point reversal", 7, "PNTV",
     Join({{kBadReqno, kBadPointCode, kBadReferenceOrderId, kBadHostLogKey}})},
};

TEST(CardValidation, ReportsTheFirstFailingRuleInOrder) {
    for (const OrderCase& c : kOrderCases) {
        // The unbroken texts have to pass, otherwise a code seen below could come from the
        // starting texts and not from a change. A failure here ends the whole test, including the
        // kinds still to come.
        ASSERT_EQ(Validate(c.kind, Valid(c.kind, c.code)).code, 0) << c.name;
        for (size_t first = 0; first < c.rules.size(); ++first) {
            // Starts again from valid texts, so the rules before first are unbroken in this round.
            Texts texts = Valid(c.kind, c.code);
            // Runs from the last rule down to first: with 5 rules and first = 2 it applies 4, 3
            // and 2. The comparison comes before the decrement takes effect, so with first = 0 the
            // loop still applies rule 0 and then stops, although i is unsigned.
            for (size_t i = c.rules.size(); i-- > first;) c.rules[i].change(texts);
            // The rule number in the message counts from 0 and includes the common rules, so rule
            // 4 is the first one of the kind's own list.
            EXPECT_EQ(Validate(c.kind, texts).code, c.rules[first].code)
                << c.name << ", rule " << first;
        }
    }
}

// A reversal trims its reference in the caller's buffer when its reference
// rules are reached, and the trim stands when the reference then fails; a
// rule that fails before them leaves the buffer as the caller wrote it.
TEST(CardValidation, TrimsTheCallersReferenceOnceItIsJudged) {
    struct TrimCase {
        const char* name;
        int kind;
        const char* code;
        Change change;
        std::string reference;
        int expected;
        bool trimmed;
    };
    const TrimCase cases[] = {
        {"card reversal by order id", 4, "5", nullptr, kOrderId, 0, true},
        {"point reversal by host log key", 7, "PNTV", nullptr, "123456789012345678", 0, true},
        {"common rule fails", 4, "0", [](Texts& t) { t.port = "x"; }, kOrderId, 135, false},
        {"reversal code fails", 4, "3", nullptr, kOrderId, 184, false},
        {"reqno fails", 7, "PNTV", [](Texts& t) { t.reqno = "x"; }, kOrderId, 181, false},
        {"point code fails", 7, "PNTX", nullptr, kOrderId, 185, false},
        {"order id fails", 4, "0", nullptr, "ORDER#2026.12/22_0000001", 144, true},
        {"host log key fails", 7, "PNTV", nullptr, "12345678901234567890", 132, true},
    };
    for (const TrimCase& c : cases) {
        Texts texts = Valid(c.kind, c.code);
        if (c.change) c.change(texts);
        const std::string padded = "  " + c.reference + " ";
        char buffer[40];
        std::strcpy(buffer, padded.c_str());
        CardTransactionInputs in = texts.Inputs();
        in.hostlogkey = in.referenceBuffer = buffer;
        CCardTransaction record(c.kind);
        EXPECT_EQ(record.Validate(in).code, c.expected) << c.name;
        EXPECT_EQ(std::string(buffer), c.trimmed ? c.reference : padded) << c.name;
    }
}

}  // namespace
}  // namespace poscomm
