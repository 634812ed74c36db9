/*
 * Answers the campaign inquiry, the instalment plan inquiry and the instalment sale with its
 * reversal and follow-up. A request is parsed, summarised for the log with its card number masked,
 * and matched against the scenario, whose outcome can replace the normal answer, refuse, or let
 * the tables and the state decide. Only the sale path changes state, and it passes the result
 * through the settlement before building an answer, because a change that could not be stored must
 * go out as a refusal.
 */
#include "tools/poshost/server/inquiry_transactions.h"

#include <cstring>
#include <ctime>

#include "tools/poshost/messages/field_table.h"
#include "tools/poshost/messages/host_error_answer.h"
#include "tools/poshost/messages/koi_messages.h"
#include "tools/poshost/messages/vft_messages.h"
#include "tools/poshost/server/card_privacy.h"
#include "tools/poshost/server/escaped_text.h"
#include "tools/poshost/wire/secure_wipe.h"

namespace poshost {
namespace {

using Answer = Outcome::Answer;

// The trailer of a KOI answer: the host's time, YYMMDDHHMMSS.
std::string HostTime() {
    // UTC, not local time. The twelve digits and the terminator fit the 16 bytes.
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[16];
    std::strftime(text, sizeof text, "%y%m%d%H%M%S", &utc);
    return text;
}

// Fills what the three handlers have in common; card, amount, vftcode and check are added by the
// caller where the request has them, before a rule is selected.
RequestFacts Facts(const char* message, const std::string& mid, const std::string& tid) {
    RequestFacts facts;
    facts.message = message;
    facts.mid = mid;
    facts.tid = tid;
    facts.mode = "plain";
    return facts;
}

// Decline code and text of an outcome rule, or of a refusal.
struct Refused {
    // An empty code means "not refused": the VFT handlers test it to choose between refusal and
    // approval.
    std::string code, text;
};
// A referral is fixed to code 01 with the rule's own text, while a decline keeps its code and
// passes its text through HostTextFor.
Refused FromOutcome(const Outcome& o) {
    if (o.answer == Answer::Referral) return {"01", o.text};
    return {o.code, HostTextFor(o.code, o.text)};
}

// The answers that every request can get instead of its own layout.
HandledRequest& Special(HandledRequest& handled) {
    // Callers come here only for Text and HostError, so the else branch stands for Text.
    const Outcome& o = handled.outcome;
    if (o.answer == Answer::HostError) {
        handled.answer = BuildHostErrorAnswer(o.errors);
        handled.summary += " -> host error answer";
    } else {
        handled.answer = BareTextAnswer(o.text);
        handled.summary += " -> bare text answer";
    }
    return handled;
}

}  // namespace

HandledRequest InquiryTransactions::Koi(const std::string& message) {
    HandledRequest handled;
    KoiRequest r;
    std::string error;
    handled.message = "koi";
    if (!ParseKoiRequest(message, r, error)) {
        handled.summary = "unreadable koi request (" + EscapedText(error) + ")";
        // Parsing failed, so the refusal uses an empty terminal id and a fixed sequence number
        // rather than fields of the half-read request.
        handled.answer = BuildKoiRefusal("", "0000", "30", HostTextFor("30", "FORMAT ERROR"));
        return handled;
    }
    handled.summary = "koi mid=" + EscapedText(r.mid) + " tid=" + EscapedText(r.tid) +
                      " seq=" + EscapedText(r.transSeqNo) +
                      " card=" + EscapedText(MaskCardNumber(r.ccno));
    RequestFacts facts = Facts("koi", r.mid, r.tid);
    facts.card = r.ccno;
    handled.outcome = scenario_.Select(facts);
    // This wipes the copy made for rule matching, which has done its work; r.ccno is still needed
    // for the campaign lookup below.
    SecureWipe(&facts.card[0], facts.card.size());
    const Outcome& o = handled.outcome;
    // From here on the answers carry the number EchoOf gives back. The summary was built earlier
    // and keeps the one received.
    r.transSeqNo = EchoOf(o, r.transSeqNo);
    if (o.answer == Answer::Text || o.answer == Answer::HostError) return Special(handled);
    if (o.answer == Answer::Decline || o.answer == Answer::Referral) {
        const Refused refused = FromOutcome(o);
        handled.answer = BuildKoiRefusal(r.tid, r.transSeqNo, refused.code, refused.text);
        handled.summary += " -> refused " + refused.code;
        return handled;
    }
    const std::vector<Campaign> campaigns = campaigns_.For(r.ccno);
    if (campaigns.empty()) {
        handled.answer = BuildKoiRefusal(r.tid, r.transSeqNo, "88",
                                         HostTextFor("88", "NO CAMPAIGN FOR THIS CARD"));
        handled.summary += " -> no campaigns";
        return handled;
    }
    handled.answer = BuildKoiCampaigns(r.tid, r.transSeqNo, campaigns, HostTime());
    // The log counts at most one frame's worth of records, even when the card has more campaigns
    // than that.
    const std::size_t sent =
        campaigns.size() < kKoiRecordsPerFrame ? campaigns.size() : kKoiRecordsPerFrame;
    handled.summary += " -> " + std::to_string(sent) + " campaigns";
    return handled;
}

HandledRequest InquiryTransactions::VftInquiry(const std::string& message) {
    HandledRequest handled;
    VftInquiryRequest r;
    std::string error;
    VftInquiryAnswer a;
    handled.message = "vft-inquiry";
    if (!ParseVftInquiryRequest(message, r, error)) {
        handled.summary = "unreadable vft-inquiry request (" + EscapedText(error) + ")";
        a.transSeqNo = "0000";
        a.responseCode = "30";
        a.text = HostTextFor("30", "FORMAT ERROR");
        handled.answer = BuildVftInquiryAnswer(a);
        return handled;
    }
    handled.summary =
        "vft-inquiry mid=" + EscapedText(r.mid) + " tid=" + EscapedText(r.tid) +
        " seq=" + EscapedText(r.transSeqNo) + " card=" + EscapedText(MaskCardNumber(r.ccno)) +
        " vftcode=" + EscapedText(r.vftcode) + " instalments=" + EscapedText(r.instnumber) +
        " amount=" + EscapedText(r.amount);
    RequestFacts facts = Facts("vft-inquiry", r.mid, r.tid);
    facts.card = r.ccno;
    facts.amount = r.amount;
    facts.vftcode = r.vftcode;
    CheckedRequest checked;
    checked.message = facts.message;
    checked.amount = &r.amount;
    const HostCheck* failed = checks_.FirstFailed(checked);
    // The checks run before the rule is selected, so that a rule can match on the name of the
    // check that failed.
    if (failed) facts.check = failed->name;
    handled.outcome = scenario_.Select(facts);
    SecureWipe(&facts.card[0], facts.card.size());
    const Outcome& o = handled.outcome;
    r.transSeqNo = EchoOf(o, r.transSeqNo);
    if (o.answer == Answer::Text || o.answer == Answer::HostError) return Special(handled);
    a.hostEcho = r.tid;
    a.transSeqNo = r.transSeqNo;
    const VftPlan* plan = plans_.Find(r.vftcode);
    const int count = static_cast<int>(AmountValue(r.instnumber));
    Refused refused;
    // The first match wins: the rule's own refusal, then a failed check unless the rule decides
    // it, then an unknown plan, then a disallowed count. The plan must be tested before
    // AllowsCount dereferences it.
    if (o.answer == Answer::Decline || o.answer == Answer::Referral)
        refused = FromOutcome(o);
    else if (failed && !o.decidesCheck)
        refused = {failed->code, HostTextFor(failed->code, failed->reason)};
    else if (!plan)
        refused = {"56", HostTextFor("56", "UNKNOWN VFT CODE")};
    else if (!AllowsCount(*plan, count))
        refused = {"57", HostTextFor("57", "INSTALMENT COUNT NOT ALLOWED")};
    if (!refused.code.empty()) {
        a.responseCode = refused.code;
        a.text = refused.text;
        handled.answer = BuildVftInquiryAnswer(a);
        handled.summary += " -> refused " + refused.code;
        return handled;
    }
    // The same quote supplies both the total and the single instalment, so the two amounts in the
    // answer belong together.
    const VftQuote quote = Quote(*plan, AmountValue(r.amount), count);
    a.responseCode = "00";
    a.instnumber = r.instnumber;
    a.instAmount = ZeroPadded(quote.instalment, 12);
    a.vftAmount = ZeroPadded(quote.total, 12);
    a.vftRate = ZeroPadded(plan->rate, 6);
    a.vftDayCount = ZeroPadded(plan->dayCount, 4);
    handled.answer = BuildVftInquiryAnswer(a);
    handled.summary += " -> plan total=" + a.vftAmount + " instalment=" + a.instAmount;
    return handled;
}

HandledRequest InquiryTransactions::VftSale(const std::string& message, RequestRecord* record) {
    HandledRequest handled;
    // Set before parsing, so an unreadable request still has a message name in the log.
    handled.message = "vft-unknown";
    VftSaleRequest r;
    std::string error;
    VftSaleAnswer a;
    if (!ParseVftSaleRequest(message, r, error)) {
        handled.summary = "unreadable vft request (" + EscapedText(error) + ")";
        a.transSeqNo = "0000";
        a.responseCode = "30";
        a.text = HostTextFor("30", "FORMAT ERROR");
        handled.answer = BuildVftSaleAnswer(a);
        return handled;
    }
    // This name labels the log entry and is also what the rules and the checks see as the message
    // type.
    const char* name = r.transactionCode == "54"   ? "vft-sale"
                       : r.transactionCode == "75" ? "vft-reversal"
                       : r.transactionCode == "66" ? "vft-66"
                                                   : "vft-unknown";
    // A 'Y' in third place, as in "NNY", means the reference is the order id; shorter flags fall
    // back to hostlogkey without being read past their end.
    const bool byOrder = r.flags.size() >= 3 && r.flags[2] == 'Y';
    handled.message = name;
    handled.summary = std::string(name) + " mid=" + EscapedText(r.mid) +
                      " tid=" + EscapedText(r.tid) + " seq=" + EscapedText(r.transSeqNo);
    if (r.transactionCode == "54")
        handled.summary +=
            " card=" + EscapedText(MaskCardNumber(r.ccno)) + " vftcode=" + EscapedText(r.vftcode) +
            " instalments=" + EscapedText(r.instnumber) + " amount=" + EscapedText(r.amount);
    else
        handled.summary +=
            " reference=" + EscapedText(byOrder ? Trimmed(r.orderid) : r.hostlogkey) +
            " amount=" + EscapedText(r.amount);
    RequestFacts facts = Facts(name, r.mid, r.tid);
    if (r.transactionCode == "54") {
        facts.card = r.ccno;
        facts.vftcode = r.vftcode;
    }
    // A reversal's amount appears in the summary but is withheld from the facts used for rule
    // selection.
    if (r.transactionCode != "75") facts.amount = r.amount;
    CheckedRequest checked;
    checked.message = name;
    // Reversals and follow-ups hand the checks nothing but their message name, as card, expiry,
    // CVC and amount are filled in for a sale alone.
    if (r.transactionCode == "54") {
        checked.card = &r.ccno;
        checked.expdate = &r.expdate;
        checked.cvc = &r.cvc;
        checked.amount = &r.amount;
    }
    const HostCheck* failed = checks_.FirstFailed(checked);
    if (failed) facts.check = failed->name;
    handled.outcome = scenario_.Select(facts);
    SecureWipe(&facts.card[0], facts.card.size());
    const Outcome& o = handled.outcome;
    r.transSeqNo = EchoOf(o, r.transSeqNo);
    if (o.answer == Answer::Text || o.answer == Answer::HostError) return Special(handled);

    a.tagged = o.vftTag;
    a.hostEcho = r.tid;
    a.transSeqNo = r.transSeqNo;

    Refused refused;
    StateResult result;
    const VftPlan* plan = nullptr;
    const int64_t amount = AmountValue(r.amount);
    // State operations sit in the later branches, so a refusal by rule or by check leaves the
    // bookings unchanged.
    if (o.answer == Answer::Decline || o.answer == Answer::Referral) {
        refused = FromOutcome(o);
    } else if (failed && !o.decidesCheck) {
        refused = {failed->code, HostTextFor(failed->code, failed->reason)};
    } else if (r.transactionCode == "54") {
        plan = plans_.Find(r.vftcode);
        const int count = static_cast<int>(AmountValue(r.instnumber));
        if (!plan)
            refused = {"56", HostTextFor("56", "UNKNOWN VFT CODE")};
        else if (!AllowsCount(*plan, count))
            refused = {"57", HostTextFor("57", "INSTALMENT COUNT NOT ALLOWED")};
        else {
            // The booking takes a token and the masked number in place of the full card number,
            // and the terminal's free text goes in escaped.
            Booking b;
            b.mid = EscapedText(r.mid);
            b.tid = EscapedText(r.tid);
            b.orderid = EscapedText(Trimmed(r.orderid));
            // A negative value is booked as zero: -1 becomes 0.
            b.amount = amount < 0 ? 0 : amount;
            b.token = tokens_.Token(r.ccno);
            b.maskedCard = MaskCardNumber(r.ccno);
            b.vftcode = r.vftcode;
            b.instalments = r.instnumber;
            result = state_.VftSale(b);
        }
    } else if (r.transactionCode == "75") {
        // The order id is trimmed and escaped exactly as the sale did when booking it; a different
        // form would not match the stored one.
        result = state_.ReverseVft(byOrder ? EscapedText(Trimmed(r.orderid)) : r.hostlogkey,
                                   r.authcode, byOrder);
    } else if (r.transactionCode == "66") {
        // Only the terminal's identity is filled in here; the plan and instalments used further
        // down are read from the booking that the state returns.
        Booking b;
        b.mid = EscapedText(r.mid);
        b.tid = EscapedText(r.tid);
        result = state_.VftFollowUp(r.hostlogkey, r.authcode, amount < 0 ? 0 : amount, b);
    } else {
        refused = {"30", HostTextFor("30", "UNKNOWN TRANSACTION CODE")};
    }
    // Must come before the approval test, since a failed store clears result.approved. The summary
    // recorded here does not yet hold the verdict appended below.
    settlement_.Settle(result, handled, record);
    // Testing refused.code first keeps a refusal already chosen above from being replaced by the
    // one in an untouched result.
    if (refused.code.empty() && !result.approved)
        refused = {result.refusal.code, HostTextFor(result.refusal.code, result.refusal.reason)};

    if (!refused.code.empty()) {
        a.responseCode = refused.code;
        a.text = refused.text;
        handled.answer = BuildVftSaleAnswer(a);
        handled.summary += " -> refused " + refused.code;
        return handled;
    }

    // From here the values come from the booking the state returned, not from the request.
    const Booking& b = result.booking;
    a.responseCode = o.vftApproval.empty() ? "00" : o.vftApproval;
    a.authcode = b.authcode;
    a.hostlogkey = b.hostlogkey;
    // A reversal is answered with its codes and keys alone, without plan or points.
    if (r.transactionCode != "75") {
        // The plan, the instalments and the points of the sale (or of the
        // part that a "66" refers to).
        const VftPlan* salePlan = plan ? plan : plans_.Find(b.vftcode);
        // The plan was looked up above for a sale only, so a "66" finds it through the booking's
        // vftcode. Without a plan or a positive count the plan fields stay unset.
        const int count = static_cast<int>(AmountValue(b.instalments));
        if (salePlan && count > 0) {
            const VftQuote quote = Quote(*salePlan, b.amount, count);
            a.vftAmount = ZeroPadded(quote.total, 12);
            a.vftRate = ZeroPadded(salePlan->rate, 6);
            a.vftDayCount = ZeroPadded(salePlan->dayCount, 4);
            a.instnumber = ZeroPadded(count, 2);
            a.instAmount = ZeroPadded(quote.instalment, 12);
        }
        // Integer division drops the remainder: an amount of 12345 earns 123 points.
        const int64_t earned = b.amount / 100;
        const int64_t balance = b.token.empty() ? 0 : state_.PointBalance(b.token);
        a.point = ZeroPadded(earned, 8);
        a.pointTL = ZeroPadded(earned, 12);
        // The short field has room for eight digits, so a balance of 123456789 is sent as
        // 23456789; tpPointTL carries it whole.
        a.tpPoint = ZeroPadded(balance % 100000000, 8);
        a.tpPointTL = ZeroPadded(balance, 12);
    }
    if (o.answer == Answer::Normal && !o.text.empty()) a.text = o.text;
    handled.answer = BuildVftSaleAnswer(a);
    // Only the first two characters of the approval code are logged, as a rule may supply a longer
    // one.
    handled.summary += " -> approved " + a.responseCode.substr(0, 2) + " authcode=" + b.authcode +
                       " hostlogkey=" + b.hostlogkey;
    return handled;
}

}  // namespace poshost
