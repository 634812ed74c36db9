/*
 * Takes one card or point request from its bytes to an answer frame and a log summary. Handle
 * parses the message, runs the host checks and lets the scenario choose an outcome. That outcome
 * may answer at once; otherwise a failed check can refuse, and what is left goes to the state and
 * then to settlement. Settlement runs before the result is tested for approval, so the answer is
 * built from what stands after it. Once a request has parsed, each return adds a " -> " part to
 * the summary.
 */
#include "tools/poshost/server/card_transactions.h"

#include "tools/poshost/messages/card_answer.h"
#include "tools/poshost/messages/card_request.h"
#include "tools/poshost/messages/field_table.h"
#include "tools/poshost/messages/host_error_answer.h"
#include "tools/poshost/server/card_privacy.h"
#include "tools/poshost/server/escaped_text.h"
#include "tools/poshost/wire/secure_wipe.h"

namespace poshost {
namespace {

constexpr const char* kDeclineLeading = "DECLINED";
constexpr const char* kReversalApproved = "ONAYLANDI";

// The text "tid" in an outcome means the request's own tid, and other non-empty text is used as it
// stands. With no text, an approval leads with the tid and a refusal with DECLINED.
std::string Leading(const Outcome& outcome, const CardRequest& request, bool approved) {
    if (outcome.leading == "tid") return request.tid;
    if (!outcome.leading.empty()) return outcome.leading;
    return approved ? request.tid : kDeclineLeading;
}

// Decides whether the rules and the host checks get to see the card. A message left out here is
// matched and checked without one, even if the parsed request holds a number.
bool CarriesCard(CardMessage m) {
    return m == CardMessage::Authorisation || m == CardMessage::Sale ||
           m == CardMessage::PointUsage || m == CardMessage::PointInquiry ||
           m == CardMessage::PointVoid;
}

// Not the same set as CarriesCard: Capture, Return and PointReturn have an amount but no card,
// while PointInquiry and PointVoid have a card but no amount.
bool CarriesAmount(CardMessage m) {
    return m == CardMessage::Authorisation || m == CardMessage::Sale || m == CardMessage::Capture ||
           m == CardMessage::Return || m == CardMessage::PointUsage ||
           m == CardMessage::PointReturn;
}

// A refusal in the layout of the request's kind.
std::string RefusalAnswer(const CardRequest& r, const Outcome& outcome, const std::string& code,
                          const std::string& text) {
    HostText answer{Leading(outcome, r, false), r.reqno, code, text};
    return BuildHostText(answer);
}

// Every value as the terminal sent it, escaped: one request is one line.
std::string Summary(const CardRequest& r, const std::string& mode) {
    // The name=value words are what JsonLine in the host log picks out as fields, so names must
    // stay within lower-case letters and underscores.
    std::string s = std::string(CardMessageName(r.message)) + " mode=" + mode +
                    " mid=" + EscapedText(r.mid) + " tid=" + EscapedText(r.tid) +
                    " reqno=" + EscapedText(r.reqno);
    // Masked before it is escaped, so the mask counts the characters that were sent and not those
    // that escaping adds.
    if (!r.ccno.empty()) s += " card=" + EscapedText(MaskCardNumber(r.ccno));
    // Depends on the message, not on the value: an empty amount still shows as "amount=", which
    // tells it from a message that has none.
    if (CarriesAmount(r.message)) s += " amount=" + EscapedText(r.amount);
    if (!r.reference.empty()) s += " reference=" + EscapedText(r.reference);
    if (!r.hostlogkey.empty()) s += " hostlogkey=" + EscapedText(r.hostlogkey);
    return s;
}

}  // namespace

HandledRequest CardTransactions::Handle(const std::string& message, const std::string& mode,
                                        RequestRecord* record) {
    HandledRequest handled;
    handled.message = "unreadable";
    CardRequest r;
    std::string error;
    if (!ParseCardRequest(message, r, error)) {
        // A frame that checks out but has no known layout: a format error,
        // echoing whatever stands where the sequence number would be.
        CardRequest unknown;
        // A message of 23 characters or more gives its characters 19 to 21, counted from zero; a
        // shorter one gets "000".
        unknown.reqno = message.size() > 22 ? message.substr(19, 3) : "000";
        handled.answer =
            RefusalAnswer(unknown, handled.outcome, "30", HostTextFor("30", "FORMAT ERROR"));
        handled.summary = "unreadable card request (" + EscapedText(error) + ")";
        return handled;
    }
    handled.message = CardMessageName(r.message);
    handled.summary = Summary(r, mode);
    handled.message = CardMessageName(r.message);

    RequestFacts facts;
    facts.message = CardMessageName(r.message);
    if (CarriesCard(r.message)) facts.card = r.ccno;
    if (CarriesAmount(r.message)) facts.amount = r.amount;
    facts.mid = r.mid;
    facts.tid = r.tid;
    facts.reqno = r.reqno;
    facts.mode = mode;
    // The host's own checks come after the outcome rules; a rule that names
    // the failed check decides in its place.
    CheckedRequest checked;
    checked.message = facts.message;
    if (CarriesCard(r.message)) {
        // These point into r, so r's fields must stay unchanged until FirstFailed has run.
        checked.card = &r.ccno;
        checked.expdate = &r.expdate;
    }
    if (r.message == CardMessage::Authorisation || r.message == CardMessage::Sale)
        checked.cvc = &r.cvc;
    if (CarriesAmount(r.message)) checked.amount = &r.amount;
    const HostCheck* failed = checks_.FirstFailed(checked);
    if (failed) facts.check = failed->name;
    Outcome outcome = scenario_.Select(facts);
    // The facts hold a clear copy of the card number, which is needed only until Select returns.
    SecureWipe(&facts.card[0], facts.card.size());
    handled.outcome = outcome;

    using Answer = Outcome::Answer;
    // Changed in r itself, so every answer below that carries the number takes the echoed one. The
    // summary and the facts were made earlier and keep the number as it was sent.
    r.reqno = EchoOf(outcome, r.reqno);
    // This answer, the host error and the declines below return before state_ or settlement_ is
    // called, so they make no booking here.
    if (outcome.answer == Answer::Text) {
        handled.answer = BareTextAnswer(outcome.text);
        handled.summary += " -> bare text answer";
        return handled;
    }
    if (outcome.answer == Answer::HostError) {
        handled.answer = BuildHostErrorAnswer(outcome.errors);
        handled.summary += " -> host error answer";
        return handled;
    }
    const bool pointKind = r.kind == 6 || r.kind == 7;
    // A referral of kind 2 is not refused here. It goes on through the failed check and the state
    // and, if approved, ends as a card approval with answer code 01.
    if (outcome.answer == Answer::Decline || (outcome.answer == Answer::Referral && r.kind != 2)) {
        const std::string code = outcome.answer == Answer::Referral ? "01" : outcome.code;
        // A referral sends its text as the outcome gives it; a decline gets the padded code in
        // front, as in "0051 INSUFFICIENT FUNDS".
        const std::string text = outcome.answer == Answer::Referral
                                     ? outcome.text
                                     : HostTextFor(outcome.code, outcome.text);
        // Tests the code and not the answer type, so a Decline outcome with code 01 takes this
        // layout too.
        if (r.kind == 6 && code == "01") {
            handled.answer = BuildPointReferral({Leading(outcome, r, false), r.reqno, code, text});
        } else {
            handled.answer = RefusalAnswer(r, outcome, code, text);
        }
        handled.summary += " -> declined " + code;
        return handled;
    }

    // With decidesCheck set, the request goes on to the state although a check failed.
    if (failed && !outcome.decidesCheck) {
        handled.answer =
            RefusalAnswer(r, outcome, failed->code, HostTextFor(failed->code, failed->reason));
        handled.summary += " -> declined " + std::string(failed->code) + " " + failed->reason;
        return handled;
    }

    const int64_t amount = AmountValue(r.amount);
    // The books keep request values escaped; an order id is looked up the same way.
    Booking request;
    request.mid = EscapedText(r.mid);
    request.tid = EscapedText(r.tid);
    request.orderid = EscapedText(Trimmed(r.orderid));
    // The booking gets the masked number, and for PointUsage the token as well; the clear number
    // is not put into it.
    if (!r.ccno.empty()) request.maskedCard = MaskCardNumber(r.ccno);
    // A negative value from AmountValue is booked as zero, so the state is not handed an amount
    // below zero.
    request.amount = amount < 0 ? 0 : amount;
    request.instalments = r.instalments;

    StateResult result;
    switch (r.message) {
        case CardMessage::Authorisation:
            result = state_.Authorise(request);
            break;
        case CardMessage::Sale:
            result = state_.Sale(request);
            break;
        case CardMessage::Capture:
            result = state_.Capture(r.hostlogkey, r.authcode, request.amount, request);
            break;
        case CardMessage::Return:
            result = state_.Return(r.hostlogkey, r.authcode, request.amount, request);
            break;
        case CardMessage::Reversal:
            result = state_.ReverseCard(r.processingCode, EscapedText(Trimmed(r.reference)),
                                        r.referenceIsOrderId);
            break;
        case CardMessage::PointInquiry:
            result = state_.PointInquiry(tokens_.Token(r.ccno));
            break;
        case CardMessage::PointUsage:
            // The token goes into the booking as well as into the call. PointReturn instead names
            // its booking by hostlogkey and passes no token.
            request.token = tokens_.Token(r.ccno);
            result = state_.PointUsage(request.token, request.amount, request);
            break;
        case CardMessage::PointReturn:
            result = state_.PointReturn(r.hostlogkey, request.amount, request);
            break;
        case CardMessage::PointVoid:
            // Refused here without a call to the state, but the result still passes through Settle
            // like the others.
            result.refusal = {"30", "NO REFERENCE TO REVERSE"};
            break;
        case CardMessage::PointReversal:
            result = state_.ReversePoints(EscapedText(Trimmed(r.reference)), r.referenceIsOrderId);
            break;
    }
    settlement_.Settle(result, handled, record);

    if (!result.approved) {
        handled.answer = RefusalAnswer(r, outcome, result.refusal.code,
                                       HostTextFor(result.refusal.code, result.refusal.reason));
        handled.summary += " -> declined " + result.refusal.code + " " + result.refusal.reason;
        return handled;
    }

    const Booking& b = result.booking;
    // Reversals of kind 4 answer with the fixed text above; outcome.text is not used for them.
    if (r.kind == 4) {
        handled.answer =
            BuildHostText({Leading(outcome, r, true), r.reqno, "00", kReversalApproved});
        handled.summary += " -> reversed " + b.hostlogkey;
        return handled;
    }
    if (pointKind) {
        PointApproval p;
        p.leading = Leading(outcome, r, true);
        p.reqno = r.reqno;
        // An inquiry reports the balance both as points and as total. The other point messages
        // report the booked amount, with the balance beside it.
        const int64_t points = r.message == CardMessage::PointInquiry ? result.balance : b.amount;
        p.points = ZeroPadded(points, 9);
        p.pointValue = ZeroPadded(points, 12);
        p.totalPoints = ZeroPadded(result.balance, 9);
        p.totalPointValue = ZeroPadded(result.balance, 12);
        p.hostlogkey = b.hostlogkey;
        handled.answer = r.kind == 7 ? BuildPointReversalApproval(p) : BuildPointApproval(p);
        handled.summary += " -> approved points=" + p.points + " balance=" + p.totalPoints +
                           (b.hostlogkey.empty() ? "" : " hostlogkey=" + b.hostlogkey);
        return handled;
    }

    // Card answer: the points the transaction earns are one per whole unit
    // of the amount, times the requested multiplier, plus the extra points.
    CardApproval a;
    a.leading = Leading(outcome, r, true);
    a.reqno = r.reqno;
    a.answerCode = outcome.answer == Answer::Referral ? "01" : "00";
    a.text = outcome.text;
    a.authcode = b.authcode;
    a.hostlogkey = b.hostlogkey;
    const int count = static_cast<int>(AmountValue(r.instalments));
    a.instalments = r.instalments;
    // Rounds half up in whole numbers: 1001 in 2 instalments is (2002 + 2) / 4 = 501. A count of
    // one or less gives 0, which also keeps the division away from zero.
    a.instalmentAmount = ZeroPadded(count > 1 ? (b.amount * 2 + count) / (2 * count) : 0, 12);
    // Drops the part below a whole unit: 12345 gives 123 points.
    const int64_t base = b.amount / 100;
    const int64_t multiplier = r.multiplierFlag ? AmountValue(r.multpoint) : 0;
    const int64_t extra = r.extraPointFlag ? AmountValue(r.extpoint) : 0;
    a.pointBase = ZeroPadded(base, 8);
    a.factor1 = "0100";
    // Sent as the multiplier times 100, so 2 becomes 200 in a field of four.
    a.factor2 = ZeroPadded(multiplier * 100, 4);
    a.extraPoints = ZeroPadded(extra, 6);
    // The multiplied points come on top of the base: base 123, multiplier 2 and extra 50 give 123
    // + 246 + 50 = 419.
    const int64_t earned = base + base * multiplier + extra;
    a.pointValue = ZeroPadded(earned, 12);
    // Read after the state has handled the request. Without a card number the balance is 0, so no
    // token is made from an empty text.
    const int64_t balance = r.ccno.empty() ? 0 : state_.PointBalance(tokens_.Token(r.ccno));
    a.totalPoints = ZeroPadded(balance, 8);
    a.totalPointValue = ZeroPadded(balance, 12);
    const bool bearsCard =
        r.message == CardMessage::Authorisation || r.message == CardMessage::Sale;
    if (bearsCard && (outcome.extReply || !r.extField.empty())) {
        a.hasExtReply = true;
        // The outcome's reply wins, even when the terminal sent no extField; otherwise at most the
        // first ten characters of the request's field go back.
        a.extReply = outcome.extReply ? *outcome.extReply : r.extField.substr(0, 10);
    }
    // Each message keeps its own position: with only the first and third set, slots 0 and 2 are
    // filled and slot 1 stays empty. Messages after the fourth are not sent.
    for (std::size_t i = 0; bearsCard && i < outcome.messages.size() && i < 4; ++i) {
        if (!outcome.messages[i]) continue;
        a.hasMessage[i] = true;
        a.messages[i] = *outcome.messages[i];
    }
    handled.answer = BuildCardApproval(a);
    handled.summary +=
        " -> approved " + a.answerCode + " authcode=" + b.authcode + " hostlogkey=" + b.hostlogkey;
    return handled;
}

}  // namespace poshost
