// Many callers at once: 64 threads run every kind of transaction, plain and
// enveloped, against one host simulator on loopback for a bounded time. Every
// answer must be the answer to its own request (the echoed extension text,
// the points of the usage, the plan figures of the amount), the host's state
// must end as the callers' own records say, and a call made after the storm
// must give what the same call gave before it: the library keeps nothing
// between calls.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "poscomm/api/card_transaction_driver.h"
#include "poscomm/api/inquiry_flows.h"
#include "poscomm/api/version_text.h"
#include "reliability/guarded_outputs.h"
#include "reliability/host_answers.h"
#include "support/in_process_host.h"

namespace {

using namespace poscomm_test;
using Clock = std::chrono::steady_clock;

// Order ids, tokens and problem texts tell callers apart by index, which the formats below print
// with three digits; more than 1000 threads would change their lengths.
constexpr int kThreads = 64;
// The deadline is looked at between transactions, so the storm runs over it by as long as the last
// one takes.
constexpr int kStormMs = 3000;
// Goes both to the host, as the points of a card, and to each Caller as its first balance. The two
// must be the same number, or the first point usage counts as cross-talk.
constexpr int64_t kInitialPoints = 50000;
constexpr char kTid[] = "12345678";
constexpr char kLoopbackKey[] = "127.0.0.1";          // the host tries the peer's address first
constexpr char kCampaignCard[] = "4938410000003004";  // three KOI campaigns
constexpr char kDeclinedCard[] = "4938410000000059";  // 05 DO NOT HONOUR

// The answer limit grows with TimeScale(), so that a slow build under 64 threads does not run into
// it; the fields not set here keep their defaults.
poscomm::ExchangeTiming Waits() {
    poscomm::ExchangeTiming t;
    t.attemptPauseMs = 50;
    t.answerLimitMs = 10000 * TimeScale();
    return t;
}

// The host simulator in this process, with the merchant's envelope keys.
poshost::KeyConfig HostKeys() {
    poshost::KeyConfig keys;
    keys.envelopeKeys.emplace(kMid, kEnvelopeKey);
    return keys;
}

// One card or point call: the driver's texts (empty unless set) and the
// caller's guarded buffers.
struct CardCall {
    // The defaults describe a plain card transaction. The request number is the same "001" for
    // each caller, so an answer is told from another's by its contents, not by this number.
    int kind = poscomm::kKindCardTransaction;
    bool enveloped = false;
    std::string ccno, expdate, extField, amount, trancode, cvc, instnumber, orderid, reqno = "001";
    std::string multpoint, extpoint, currency;
    GuardedOutputs o;

    // Authorisation code and host log key are in/out: the driver reads them from the same buffers
    // it may write. They are therefore seeded first, with empty texts if the call has none. The
    // copies are not bounded, so the arguments must fit the buffers. The inputs point into this
    // object and into port, which have to live until the call returns.
    int Run(const std::string& port, const std::string& authcode = "",
            const std::string& hostlogkey = "") {
        std::strcpy(o.Authcode.Get(), authcode.c_str());
        std::strcpy(o.Hostlogkey.Get(), hostlogkey.c_str());
        poscomm::CardTransactionInputs in;
        // This one field chooses the mode: the merchant's envelope key for an enveloped call, the
        // loopback address for a plain one.
        in.ownip = enveloped ? kEnvelopeKey : kLoopbackKey;
        in.hostip = "127.0.0.1";
        in.port = port.c_str();
        in.mid = kMid;
        in.tid = kTid;
        in.ccno = ccno.c_str();
        in.expdate = expdate.c_str();
        in.extField = extField.c_str();
        in.amount = amount.c_str();
        in.authcode = o.Authcode.Get();
        in.trancode = trancode.c_str();
        in.cvc = cvc.c_str();
        in.instnumber = instnumber.c_str();
        in.orderid = orderid.c_str();
        in.hostlogkey = o.Hostlogkey.Get();
        in.reqno = reqno.c_str();
        in.multpoint = multpoint.c_str();
        in.extpoint = extpoint.c_str();
        in.CurrencyCode = currency.c_str();
        in.koicode = "";
        in.versionText = poscomm::VersionText();
        return poscomm::RunCardTransaction(in, o.Pointers(), kind, Waits());
    }
};

// The card texts of an authorisation or sale (and of a capture).
CardCall CardPayment(const char* trancode, const std::string& card, long amount,
                     const std::string& orderid, const std::string& token) {
    CardCall c;
    c.trancode = trancode;
    c.ccno = card;
    c.expdate = "3012";
    c.cvc = "123";
    c.amount = std::to_string(amount);
    c.instnumber = "0";
    c.orderid = orderid;
    c.extField = token;
    c.multpoint = "00";
    c.extpoint = "000000";
    c.currency = "TL";
    return c;
}

// Fills in only what the kind needs. A point return ("PNTR") and a point reversal go without card,
// expiry date and order id, since they name their booking by the host log key given to Run; the
// card argument is then ignored.
CardCall PointCall(int kind, const char* pointtype, const std::string& card, long amount,
                   const std::string& orderid) {
    CardCall c;
    c.kind = kind;
    c.trancode = pointtype;
    if (kind == poscomm::kKindPointTransaction && std::strcmp(pointtype, "PNTR") != 0) {
        c.ccno = card;
        c.expdate = "3012";
        c.orderid = orderid;
    }
    // A negative amount leaves the field empty, as the reversal wants it, while 0 is sent as "0",
    // as the inquiry does.
    if (amount >= 0) c.amount = std::to_string(amount);
    if (kind == poscomm::kKindPointTransaction) c.currency = "TL";
    return c;
}

// Base 10 is given so that the leading zeros of a figure do not matter: "00000120" is 120. An
// empty text gives 0.
long Number(const std::string& text) {
    return std::strtol(text.c_str(), nullptr, 10);
}

// What the callers did, to hold against the host's state at the end.
struct SaleRecord {
    std::string hostlogkey;
    std::string authcode;
    long amount;
    long returned;
    bool reversed;
};

// Shared by the callers. The mutex guards sales, balances and problems; the counters are atomic
// and need no lock. The test reads it without locking, which is sound only after the threads are
// joined.
struct Ledger {
    std::mutex mutex;
    std::vector<SaleRecord> sales;
    std::map<std::string, long> balances;  // card -> points the callers expect
    std::atomic<long> calls{0};
    // Counts answers whose contents belong to another call; failed or declined calls go to
    // unexpected.
    std::atomic<long> crossTalk{0};
    std::atomic<long> unexpected{0};
    std::vector<std::string> problems;

    // Keeps the first 20 texts, while the counters go on counting. It takes the mutex, which is
    // not recursive, so a thread that holds it must not call this or Expect.
    void Problem(const std::string& what) {
        std::lock_guard<std::mutex> lock(mutex);
        if (problems.size() < 20) problems.push_back(what);
    }
};

// The digit that completes `digits` to a number that passes the Luhn check.
char LuhnCheckDigit(const std::string& digits) {
    int sum = 0;
    bool doubled = true;
    for (std::size_t i = digits.size(); i-- > 0; doubled = !doubled) {
        int d = digits[i] - '0';
        // Subtracting 9 is the same as adding the two digits: 5 doubled is 10, which counts as 1.
        if (doubled) d = d * 2 > 9 ? d * 2 - 9 : d * 2;
        sum += d;
    }
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

// One simulated client per thread. Its card and order ids are its own, so it can foretell its
// balance without asking the others; they meet only in the ledger, which must outlive it.
class Caller {
  public:
    Caller(int index, const std::string& port, Ledger& ledger)
        : index(index), port(port), ledger(ledger) {
        char text[32];
        // Four fives and eleven digits make 15, and the check digit completes the usual 16. A
        // different index gives a different card and thus a separate balance on the host.
        std::snprintf(text, sizeof text, "5555%011d", index);
        card = text;
        card += LuhnCheckDigit(card);  // the host refuses a card number without one
        balance = kInitialPoints;
    }

    // Goes through the seven kinds in turn until the deadline. A kind is finished with its return
    // or reversal before the clock is read again, so the deadline leaves no booking half undone.
    // The balance is handed to the ledger once, at the end.
    void Storm(Clock::time_point until) {
        for (long n = 0; Clock::now() < until; ++n) {
            switch (n % 7) {
                case 0:
                    SaleThenReturnOrReversal(n);
                    break;
                case 1:
                    AuthorisationThenCapture(n);
                    break;
                case 2:
                    PointUsageThenReturnOrReversal(n);
                    break;
                case 3:
                    PointInquiry(n);
                    break;
                case 4:
                    KOIInquiry();
                    break;
                case 5:
                    VFTInquiry(n);
                    break;
                default:
                    VFTSaleThenReversal(n);
                    break;
            }
        }
        std::lock_guard<std::mutex> lock(ledger.mutex);
        ledger.balances[card] = balance;
    }

  private:
    // Always 24 characters for these indexes, 4 + 3 + 1 + 16, and unique in the run, as index and
    // turn are both in it.
    std::string OrderId(long n) const {
        char text[32];
        std::snprintf(text, sizeof text, "ORD-%03d-%016ld", index, n);
        return text;
    }
    // Ten characters that only this call sends; the host echoes them in extReply.
    std::string Token(long n) const {
        char text[16];
        std::snprintf(text, sizeof text, "T%03d%06ld", index, n % 1000000);
        return text;
    }
    // Each check is counted, also those that hold, and the result lets the caller stop when the
    // later steps would build on a wrong answer. `crossed` marks a check whose failure means that
    // the answer was another call's.
    bool Expect(bool holds, const std::string& what, bool crossed = false) {
        ++ledger.calls;
        if (holds) return true;
        (crossed ? ledger.crossTalk : ledger.unexpected)++;
        ledger.Problem("caller " + std::to_string(index) + ": " + what);
        return false;
    }
    // Code 100 says that the exchange was completed, not that the host approved: a declined sale
    // gives 100 too. Hence the separate checks of ApprovedCode. Sound() covers the guarded
    // buffers.
    bool Completed(int code, CardCall& c, const char* what) {
        return Expect(
            code == 100 && c.o.Sound(),
            std::string(what) + " gave " + std::to_string(code) + " " + c.o.ResponseText.Text());
    }

    void SaleThenReturnOrReversal(long n) {
        const long amount = 1000 + index * 10 + n % 7;
        CardCall sale = CardPayment("5", card, amount, OrderId(n), Token(n));
        // This kind runs at turns 0, 7, 14 and so on, so plain and enveloped sales alternate.
        sale.enveloped = n % 2 == 1;
        if (!Completed(sale.Run(port), sale, "sale")) return;
        if (!Expect(sale.o.ApprovedCode.Text() == "1" && sale.o.extReply.Text() == Token(n),
                    "sale answer of another call: " + sale.o.extReply.Text(), true))
            return;
        SaleRecord record{sale.o.Hostlogkey.Text(), sale.o.Authcode.Text(), amount, 0, false};
        // Every third sale is reversed whole, at turns 0, 21 and 42; the others get half of their
        // amount back.
        if (n % 3 == 0) {
            CardCall reversal;
            reversal.kind = poscomm::kKindCardReversal;
            reversal.trancode = "5";
            reversal.enveloped = sale.enveloped;
            // The host log key alone names the sale; no card, amount or authorisation code goes
            // with it.
            if (Completed(reversal.Run(port, "", record.hostlogkey), reversal, "reversal") &&
                Expect(reversal.o.ApprovedCode.Text() == "1",
                       "reversal declined: " + reversal.o.ResponseText.Text()))
                record.reversed = true;
        } else {
            CardCall refund;
            refund.trancode = "2";
            refund.amount = std::to_string(amount / 2);
            refund.instnumber = "00";
            refund.multpoint = "00";
            refund.extpoint = "000000";
            refund.currency = "YT";
            if (Completed(refund.Run(port, sale.o.Authcode.Text(), record.hostlogkey), refund,
                          "return") &&
                Expect(refund.o.ApprovedCode.Text() == "1",
                       "return declined: " + refund.o.ResponseText.Text()))
                record.returned = amount / 2;
        }
        // Locked only here, after the last Expect, which would wait forever for a mutex that its
        // own thread holds. The sale is recorded even when its return or reversal failed, then as
        // neither returned nor reversed.
        std::lock_guard<std::mutex> lock(ledger.mutex);
        ledger.sales.push_back(record);
    }

    void AuthorisationThenCapture(long n) {
        const long amount = 2000 + index;
        CardCall auth = CardPayment("0", card, amount, OrderId(n), Token(n));
        if (!Completed(auth.Run(port), auth, "authorisation")) return;
        if (!Expect(auth.o.extReply.Text() == Token(n), "authorisation answer of another call",
                    true))
            return;
        CardCall capture = CardPayment("1", card, amount, OrderId(n), "");
        // The authorisation went out plain, so the host must find it again from an envelope. The
        // capture carries no token and is judged by ApprovedCode; these pairs are not in the
        // ledger.
        capture.enveloped = true;
        if (Completed(capture.Run(port, auth.o.Authcode.Text(), auth.o.Hostlogkey.Text()), capture,
                      "capture"))
            Expect(capture.o.ApprovedCode.Text() == "1",
                   "capture declined: " + capture.o.ResponseText.Text());
    }

    void PointUsageThenReturnOrReversal(long n) {
        const long points = 1 + (index + n) % 40;
        CardCall usage =
            PointCall(poscomm::kKindPointTransaction, "PNTU", card, points, OrderId(n));
        usage.enveloped = n % 2 == 0;
        if (!Completed(usage.Run(port), usage, "point usage")) return;
        // Two figures prove whose answer it is: the points used, between 1 and 40, and what is
        // left on the card. Caller 5 at turn 2 uses 8 points, and with 50000 before must read 8
        // and 49992.
        if (!Expect(Number(usage.o.Point.Text()) == points &&
                        Number(usage.o.TPPoint.Text()) == balance - points,
                    "point usage answer of another call: " + usage.o.Point.Text() + "/" +
                        usage.o.TPPoint.Text(),
                    true))
            return;
        // Booked only after the usage is confirmed, and put back below only when the return or
        // reversal is, so the balance follows the host step by step.
        balance -= points;
        const std::string key = usage.o.Hostlogkey.Text();
        if (n % 3 == 0) {
            CardCall reversal = PointCall(poscomm::kKindPointReversal, "PNTV", card, -1, "");
            if (Completed(reversal.Run(port, "", key), reversal, "point reversal") &&
                Expect(Number(reversal.o.Point.Text()) == points,
                       "point reversal of another booking: " + reversal.o.Point.Text(), true))
                balance += points;
        } else {
            CardCall refund = PointCall(poscomm::kKindPointTransaction, "PNTR", card, points, "");
            // Gives back the full number of points, so a return and a reversal both restore the
            // balance from before the usage.
            if (Completed(refund.Run(port, "", key), refund, "point return") &&
                Expect(refund.o.ApprovedCode.Text() == "1",
                       "point return declined: " + refund.o.ResponseText.Text()))
                balance += points;
        }
    }

    void PointInquiry(long n) {
        CardCall inquiry = PointCall(poscomm::kKindPointTransaction, "PNTI", card, 0, OrderId(n));
        // Other callers do not touch this card, so the host must show exactly the caller's own
        // balance, whatever goes on around it.
        if (Completed(inquiry.Run(port), inquiry, "point inquiry"))
            Expect(Number(inquiry.o.TPPoint.Text()) == balance,
                   "balance of another card: " + inquiry.o.TPPoint.Text(), true);
    }

    // All callers share one campaign card. The inquiry books nothing, so the count must be 3 each
    // time.
    void KOIInquiry() {
        char approved[2], count[4], code[5], text[2046];
        char records[poscomm::kCampaignRecordSlots][121];
        poscomm::KOIInquiryArgs a{};
        a.hostip = "127.0.0.1";
        a.ownip = kLoopbackKey;
        a.port = port.c_str();
        a.mid = kMid;
        a.tid = kTid;
        a.ccno = kCampaignCard;
        a.ApprovedCode = approved;
        a.CampMessageCount = count;
        // Each slot gets a buffer of its own, whether or not the host fills it.
        for (int i = 0; i < poscomm::kCampaignRecordSlots; ++i) a.CampRecord[i] = records[i];
        a.ResponseCode = code;
        a.ResponseText = text;
        const int result = poscomm::RunKOIInquiry(a, Waits());
        Expect(result == 100 && std::strcmp(approved, "1") == 0 && std::strcmp(count, "3") == 0,
               "KOI inquiry gave " + std::to_string(result) + " count " + count);
    }

    // VF06: 1.50 %, three instalments. The figures follow from this call's amount.
    bool VFT(const char* kind, long amount, long n, char* hostlogkey, char* authcode,
             std::string& vftAmount, std::string& instAmount) {
        char instnumber[3] = "03", approved[2], instNumber[3], instAmountText[13], point[10],
             pointTL[13], tpPoint[10], tpPointTL[13], vftAmountText[13], rate[7], days[5], code[5];
        std::vector<char> text(2046);
        const std::string amountText = std::to_string(amount), orderid = OrderId(n);
        poscomm::VFTTransactionArgs a{};
        a.hostip = "127.0.0.1";
        a.ownip = kLoopbackKey;
        a.port = port.c_str();
        a.mid = kMid;
        a.tid = kTid;
        a.vftkind = kind;
        a.ccno = card.c_str();
        a.expdate = "3012";
        a.cvc = "123";
        a.extField = "";
        a.vftcode = "VF06";
        a.amount = amountText.c_str();
        a.CurrencyCode = "TL";
        a.instnumber = instnumber;
        a.orderid = orderid.c_str();
        a.koicode = "";
        a.hostlogkey = hostlogkey;
        a.authcode = authcode;
        a.ApprovedCode = approved;
        a.InstNumber = instNumber;
        a.InstAmount = instAmountText;
        a.Point = point;
        a.PointTL = pointTL;
        a.TPPoint = tpPoint;
        a.TPPointTL = tpPointTL;
        a.VFTAmount = vftAmountText;
        a.VFTRate = rate;
        a.VFTDayCount = days;
        a.ResponseCode = code;
        a.ResponseText = text.data();
        const int result = poscomm::RunVFTTransaction(a, Waits());
        vftAmount = vftAmountText;
        instAmount = instAmountText;
        return Expect(
            result == 100 && std::strcmp(approved, "1") == 0,
            std::string("VFT ") + kind + " gave " + std::to_string(result) + " " + text.data());
    }

    // The amount and 1.50 % of it, rounded to the nearest unit by the 5000: for 30050 the share is
    // 450.75, which becomes 451, so the total is 30501.
    static long Total(long amount) { return amount + (amount * 150 + 5000) / 10000; }

    void VFTInquiry(long n) {
        const long amount = 30000 + index * 100 + n % 50;
        char hostlogkey[19] = "", authcode[7] = "";
        std::string vftAmount, instAmount;
        if (!VFT("3", amount, n, hostlogkey, authcode, vftAmount, instAmount)) return;
        // Adding 1 before dividing by 3 rounds to the nearest: a total of 30451 gives 10150, and
        // 30452 gives 10151.
        Expect(Number(vftAmount) == Total(amount) && Number(instAmount) == (Total(amount) + 1) / 3,
               "plan of another amount: " + vftAmount + " " + instAmount, true);
    }

    void VFTSaleThenReversal(long n) {
        const long amount = 60000 + index * 100 + n % 50;
        // Room for 18 and 6 characters and a terminator. Both start empty, and the sale fills
        // them.
        char hostlogkey[19] = "", authcode[7] = "";
        std::string vftAmount, instAmount;
        if (!VFT("0", amount, n, hostlogkey, authcode, vftAmount, instAmount)) return;
        if (!Expect(Number(vftAmount) == Total(amount), "VFT sale of another amount: " + vftAmount,
                    true))
            return;
        // Same turn and so same order id, with the key and code that the sale left. VFT has
        // already counted and reported the outcome, so its result is not needed here.
        VFT("1", amount, n, hostlogkey, authcode, vftAmount, instAmount);
    }

    int index;
    std::string port;
    Ledger& ledger;
    std::string card;
    long balance;
};

// A declined sale: the same texts must give the same outputs every time.
std::vector<std::string> DeclinedSale(const std::string& port) {
    CardCall c = CardPayment("5", kDeclinedCard, 1500, "ORD-DECLINED-00000000001", "");
    c.reqno = "777";
    EXPECT_EQ(c.Run(port), 100);
    EXPECT_EQ(c.o.ApprovedCode.Text(), "0");
    return c.o.Texts();
}

TEST(Concurrency, SixtyFourCallersGetTheirOwnAnswersAndTheHostAgreesWithThem) {
    test::InProcessHost host(HostKeys(), poshost::ServerTiming{}, kInitialPoints);
    ASSERT_TRUE(host.Listening()) << host.Error();
    // Taken before any thread starts, as the measure for the same call at the end.
    const std::vector<std::string> before = DeclinedSale(host.Port());

    Ledger ledger;
    std::vector<std::unique_ptr<Caller>> callers;
    for (int i = 0; i < kThreads; ++i)
        callers.push_back(std::make_unique<Caller>(i, host.Port(), ledger));
    const auto until = Clock::now() + std::chrono::milliseconds(kStormMs);
    std::vector<std::thread> threads;
    // Captures a reference to the vector's element, not to the loop's variable, so the vector must
    // be complete before the first thread starts and must not change until the joins.
    for (auto& caller : callers) threads.emplace_back([&caller, until] { caller->Storm(until); });
    for (std::thread& t : threads) t.join();

    for (const std::string& p : ledger.problems) ADD_FAILURE() << p;
    EXPECT_EQ(ledger.crossTalk.load(), 0);
    EXPECT_EQ(ledger.unexpected.load(), 0);
    // Guards against a run that passes because hardly anything ran: at a time scale of 1, more
    // than 640 checks are needed.
    EXPECT_GT(ledger.calls.load(), 10L * kThreads / TimeScale()) << "the storm ran too few calls";
    std::printf("[ load     ] %d threads, %d ms: %ld checked answers, %zu sales\n", kThreads,
                kStormMs, ledger.calls.load(), ledger.sales.size());

    // The host's books agree with every caller's: a reversed sale cannot be
    // reversed again, and a sale returns no more than what is left of it.
    for (const SaleRecord& s : ledger.sales) {
        CardCall probe;
        if (s.reversed) {
            probe.kind = poscomm::kKindCardReversal;
            probe.trancode = "5";
            ASSERT_EQ(probe.Run(host.Port(), "", s.hostlogkey), 100);
            EXPECT_EQ(probe.o.ResponseCode.Text(), "0095") << probe.o.ResponseText.Text();
        } else {
            probe.trancode = "2";
            // One unit more than is left: of a sale of 1010 with 505 returned, 506 is asked for
            // and must be refused. A host that had lost the first return would allow it.
            probe.amount = std::to_string(s.amount - s.returned + 1);
            probe.instnumber = "00";
            probe.multpoint = "00";
            probe.extpoint = "000000";
            probe.currency = "YT";
            ASSERT_EQ(probe.Run(host.Port(), s.authcode, s.hostlogkey), 100);
            EXPECT_EQ(probe.o.ResponseCode.Text(), "0013") << probe.o.ResponseText.Text();
        }
    }
    // Asks the host for each card's points now that no caller is running, and compares them with
    // the balance its caller left in the ledger.
    for (const auto& [card, points] : ledger.balances) {
        CardCall inquiry =
            PointCall(poscomm::kKindPointTransaction, "PNTI", card, 0, "ORD-FINAL-00000000000001");
        ASSERT_EQ(inquiry.Run(host.Port()), 100);
        EXPECT_EQ(Number(inquiry.o.TPPoint.Text()), points) << "balance of a caller's card";
    }

    EXPECT_EQ(DeclinedSale(host.Port()), before) << "a call after the storm differs from before";
}

}  // namespace
