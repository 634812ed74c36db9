// The card driver against a raw host on loopback that misbehaves on purpose:
// it closes early, goes silent, sends garbage, too much, too little, in
// pieces, one byte at a time, or with lying length fields. Each fault must
// end with its result code in bounded time, write the caller's buffers only
// as the result allows, and touch nothing around them. The waits are the
// driver's injected ones: short for the limit that is to end a case, far for
// every other, so that a script played slowly on a loaded machine never meets
// a limit that it is not meant to meet.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "poscomm/api/card_transaction_driver.h"
#include "poscomm/api/inquiry_flows.h"
#include "poscomm/api/version_text.h"
#include "poscomm/cipher/cipher.h"
#include "poscomm/framing/secure_envelope.h"
#include "poscomm/util/util.h"
#include "reliability/guarded_outputs.h"
#include "reliability/host_answers.h"
#include "support/sale_inputs.h"
#include "support/stand_in_host.h"

namespace {

using namespace poscomm_test;
using Clock = std::chrono::steady_clock;

// Request sizes in bytes, passed to LoopbackPeer as its first argument. Each must match the mode
// of the call: the sale tests pick one by `enveloped`, while the inquiry tests, which use the
// plain key, take the plain size.
constexpr int kPlainRequest = 1056;
constexpr int kEnvelopeRequest = 1100;  // with the version field

// What is to end a call: the host (its bytes or its close), a stall after a
// byte (the wait between bytes), or the limit for the whole answer.
enum class EndedBy { Host, Stall, AnswerLimit };

// A wait that no case reaches unless the driver fails it.
constexpr int kFarMs = 10000;

// The waits for a case: the limit that is to end it short, the others far.
poscomm::ExchangeTiming WaitsFor(EndedBy end) {
    poscomm::ExchangeTiming t;
    t.attemptPauseMs = 50 * TimeScale();
    t.answerLimitMs = (end == EndedBy::AnswerLimit ? 1500 : 6 * kFarMs) * TimeScale();
    t.interByteMs = (end == EndedBy::Stall ? 250 : kFarMs) * TimeScale();
    return t;
}

// The call ended as its case says: not before the limit that is to end it,
// and before any other could. How long after its limit a busy machine runs
// the call again is the machine's, not the driver's.
void ExpectEndedBy(EndedBy end, const poscomm::ExchangeTiming& t, long ms) {
    if (end == EndedBy::AnswerLimit) {
        EXPECT_GE(ms, t.answerLimitMs);
    } else if (end == EndedBy::Stall) {
        EXPECT_GE(ms, t.interByteMs);
    }
    EXPECT_LT(ms, kFarMs * TimeScale()) << "a limit that was not to end the call did";
}

// What a call returned and how long it took, so that a test can check the result code and the time
// bound from one run.
struct CallResult {
    int code = 0;
    long ms = 0;
};

// One sale through the driver to the port, into the guarded buffers.
CallResult Sale(const char* port, bool enveloped, GuardedOutputs& o,
                const poscomm::ExchangeTiming& timing = WaitsFor(EndedBy::Host)) {
    poscomm::CardTransactionInputs in =
        SaleInputs(enveloped ? kEnvelopeKey : kPlainKey, port, kMid);
    in.authcode = o.Authcode.Get();
    in.hostlogkey = o.Hostlogkey.Get();
    const auto start = Clock::now();
    CallResult r;
    r.code = poscomm::RunCardTransaction(in, o.Pointers(), poscomm::kKindCardTransaction, timing);
    r.ms = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    return r;
}

// The answer cut into pieces of `size` bytes with a pause between them.
std::vector<PeerStep> InPieces(const std::string& wire, size_t size, int pauseMs) {
    // The pause goes between pieces, not before the first, and the last piece may be shorter
    // because substr stops at the end. For 120 bytes in pieces of 1 with 20 ms there are 119
    // pauses, 2380 ms together, which is past the 1500 ms answer limit although each gap is far
    // below the 250 ms inter-byte wait.
    std::vector<PeerStep> steps;
    for (size_t at = 0; at < wire.size(); at += size) {
        if (at != 0) steps.push_back(PauseMs(pauseMs));
        steps.push_back(SendBytes(wire.substr(at, size)));
    }
    return steps;
}

// The envelope with the four length digits after "SS" replaced.
std::string WithFrameLength(std::string wire, const char* digits) {
    // Offset 3 skips the start byte and "SS". `digits` must be exactly four characters, otherwise
    // everything behind the field shifts and the case tests more than a lying length.
    wire.replace(3, 4, digits);
    return wire;
}

// The envelope with the packed length of its encrypted block replaced.
std::string WithBlockLength(std::string wire, unsigned char high, unsigned char low) {
    // The length takes two bytes, high one first, at fixed offsets 28 and 29. Overwriting them in
    // place keeps the size of the wire, so the field disagrees with the bytes really sent.
    wire[28] = static_cast<char>(high);
    wire[29] = static_cast<char>(low);
    return wire;
}

struct FaultCase {
    const char* name;
    // The host's script, given the right answer on the wire.
    std::function<std::vector<PeerStep>(const std::string&)> script;
    int plainResult;     // 0: the fault has no plain form
    int envelopeResult;  // 0: the fault has no enveloped form
    EndedBy end;
};

const FaultCase kFaults[] = {
    {"close before any byte", [](const std::string&) { return std::vector<PeerStep>{CloseNow()}; },
     115, 115, EndedBy::Host},
    // The cipher works block by block: a cut behind the message's LRC still
    // holds the whole message; a cut inside it does not.
    {"close after a partial answer cut inside the message",
     [](const std::string& w) {
         return std::vector<PeerStep>{SendBytes(w.substr(0, 100)), CloseNow()};
     },
     103, 301, EndedBy::Host},
    {"close after a partial answer that holds the whole message",
     [](const std::string& w) {
         return std::vector<PeerStep>{SendBytes(w.substr(0, 500)), CloseNow()};
     },
     100, 301, EndedBy::Host},
    {"silence until the answer limit", [](const std::string&) { return std::vector<PeerStep>{}; },
     121, 121, EndedBy::AnswerLimit},
    {"many small pieces", [](const std::string& w) { return InPieces(w, 16, 1); }, 100, 100,
     EndedBy::Host},
    {"the last 40 bytes one every 20 ms",
     [](const std::string& w) {
         std::vector<PeerStep> s{SendBytes(w.substr(0, w.size() - 40))};
         for (size_t i = w.size() - 40; i < w.size(); ++i) {
             s.push_back(PauseMs(20));
             s.push_back(SendBytes(w.substr(i, 1)));
         }
         return s;
     },
     100, 100, EndedBy::Host},
    {"a drip of one byte every 20 ms outlasts the answer limit",
     [](const std::string& w) { return InPieces(w.substr(0, 120), 1, 20); }, 103, 301,
     EndedBy::AnswerLimit},
    {"garbage of the answer's size",
     [](const std::string& w) { return std::vector<PeerStep>{SendBytes(Garbage(w.size()))}; }, 103,
     301, EndedBy::Host},
    {"the answer and more, 4096 bytes in all",
     [](const std::string& w) {
         return std::vector<PeerStep>{SendBytes(w + Garbage(4096 - w.size()))};
     },
     100, 100, EndedBy::Host},
    {"4096 bytes of garbage",
     [](const std::string&) { return std::vector<PeerStep>{SendBytes(Garbage(4096))}; }, 103, 301,
     EndedBy::Host},
    {"frame length larger than what is sent",
     [](const std::string& w) {
         return std::vector<PeerStep>{SendBytes(WithFrameLength(w, "2000"))};
     },
     0, 301, EndedBy::Stall},
    {"frame length smaller than what is sent",
     [](const std::string& w) {
         return std::vector<PeerStep>{SendBytes(WithFrameLength(w, "0500"))};
     },
     0, 301, EndedBy::Host},
    {"frame length beyond the answer area",
     [](const std::string& w) {
         return std::vector<PeerStep>{SendBytes(WithFrameLength(w, "9999"))};
     },
     0, 301, EndedBy::Stall},
    {"frame length not digits",
     [](const std::string& w) {
         return std::vector<PeerStep>{SendBytes(WithFrameLength(w, "1O0O"))};
     },
     0, 301, EndedBy::Host},
    {"encrypted length beyond the bytes received",
     [](const std::string& w) {
         return std::vector<PeerStep>{SendBytes(WithBlockLength(w, 0x20, 0x00))};
     },
     0, 301, EndedBy::Host},
    {"encrypted length beyond the answer area",
     [](const std::string& w) {
         return std::vector<PeerStep>{SendBytes(WithBlockLength(w, 0x99, 0x99))};
     },
     0, 301, EndedBy::Host},
    {"encrypted length that cuts the message",
     [](const std::string& w) {
         return std::vector<PeerStep>{SendBytes(WithBlockLength(w, 0x01, 0x00))};
     },
     0, 106, EndedBy::Host},
    {"encrypted length zero",
     [](const std::string& w) {
         return std::vector<PeerStep>{SendBytes(WithBlockLength(w, 0x00, 0x00))};
     },
     0, 106, EndedBy::Host},
};

// The parameter is the mode: true for the envelope, false for plain. Each TEST_P below runs once
// for either value.
class Faults : public testing::TestWithParam<bool> {};

// What a failed call may leave: ApprovedCode "0" and nothing else written.
void ExpectFailureOutputs(const GuardedOutputs& o) {
    // The checks do not stop the test, so a caller looping over a table goes on to its next row
    // after a mismatch.
    EXPECT_TRUE(o.Sound());
    EXPECT_EQ(o.ApprovedCode.Text(), "0");
    EXPECT_TRUE(o.OnlyApprovedCodeWritten());
}

TEST_P(Faults, EachEndsWithItsCodeInBoundedTimeAndWritesOnlyWhatItMay) {
    const bool enveloped = GetParam();
    const std::string wire = Wire(PlainAnswer(), enveloped);
    const int request = enveloped ? kEnvelopeRequest : kPlainRequest;

    GuardedOutputs reference;
    {
        StandInHost host(request, {SendBytes(wire)});
        ASSERT_EQ(Sale(host.Port(), enveloped, reference).code, 100);
        ASSERT_EQ(reference.ApprovedCode.Text(), "1");
        ASSERT_TRUE(reference.Sound());
    }

    for (const FaultCase& c : kFaults) {
        const int expected = enveloped ? c.envelopeResult : c.plainResult;
        if (expected == 0) continue;
        SCOPED_TRACE(c.name);
        GuardedOutputs o;
        StandInHost host(request, c.script(wire));
        const poscomm::ExchangeTiming timing = WaitsFor(c.end);
        const CallResult r = Sale(host.Port(), enveloped, o, timing);
        EXPECT_EQ(r.code, expected);
        ExpectEndedBy(c.end, timing, r.ms);
        if (expected == 100) {
            EXPECT_TRUE(o.Sound());
            EXPECT_EQ(o.Texts(), reference.Texts());
        } else {
            ExpectFailureOutputs(o);
        }
    }
}

TEST_P(Faults, ARefusedConnectionGives113AfterEveryAttemptAndPause) {
    const poscomm::ExchangeTiming t = WaitsFor(EndedBy::Host);
    GuardedOutputs o;
    const std::string port = RefusingPort();
    const CallResult r = Sale(port.c_str(), GetParam(), o, t);
    EXPECT_EQ(r.code, 113);
    EXPECT_GE(r.ms, t.connectAttempts * t.attemptPauseMs);
    // Not the product's pauses of 2000 ms.
    EXPECT_LT(r.ms, t.connectAttempts * poscomm::ExchangeTiming{}.attemptPauseMs);
    ExpectFailureOutputs(o);
}

TEST_P(Faults, AWrongLRCIsRefused) {
    const bool enveloped = GetParam();
    GuardedOutputs o;
    StandInHost host(enveloped ? kEnvelopeRequest : kPlainRequest,
                     {SendBytes(Wire(PlainAnswer(false), enveloped))});
    // The envelope checks what it deciphers itself.
    EXPECT_EQ(Sale(host.Port(), enveloped, o).code, enveloped ? 106 : 103);
    ExpectFailureOutputs(o);
}

// The answer split in two at every offset, the pieces a moment apart so that
// they arrive as two reads: always the same outputs as the whole answer.
TEST_P(Faults, AnAnswerSplitAtAnyOffsetIsReadWhole) {
    const bool enveloped = GetParam();
    const std::string wire = Wire(PlainAnswer(), enveloped);
    const int request = enveloped ? kEnvelopeRequest : kPlainRequest;
    GuardedOutputs reference;
    {
        StandInHost host(request, {SendBytes(wire)});
        ASSERT_EQ(Sale(host.Port(), enveloped, reference).code, 100);
    }
    int failures = 0;
    for (size_t offset = 1; offset < wire.size() && failures < 5; ++offset) {
        GuardedOutputs o;
        StandInHost host(request, {SendBytes(wire.substr(0, offset)), PauseMs(2),
                                   SendBytes(wire.substr(offset))});
        const int code = Sale(host.Port(), enveloped, o).code;
        if (code != 100 || o.Texts() != reference.Texts() || !o.Sound()) {
            ADD_FAILURE() << "split at " << offset << ": " << code;
            ++failures;
        }
    }
}

// A host error answer completes the exchange: ApprovedCode "0", the first
// entry's text (at most 100 characters) and code, or the decoder's own text
// and code when the answer cannot be read. Only the first 50 bytes of
// ResponseText are cleared before, and nothing but the three texts is written.
struct ErrorAnswerCase {
    // `answer` is the message before Wire() packs it, so one row serves both modes. `text` and
    // `code` are what the caller must find in ResponseText and ResponseCode.
    const char* name;
    std::string answer;
    const char* text;
    const char* code;
};

TEST_P(Faults, AHostErrorAnswerGivesItsFirstEntry) {
    const bool enveloped = GetParam();
    const std::string longText(120, 'E');
    const ErrorAnswerCase cases[] = {
        {"one entry", ErrorAnswer("YNNNNNNN", {"0012", "  LIMIT EXCEEDED  "}), "LIMIT EXCEEDED",
         "0012"},
        {"two entries, the first one counts",
         ErrorAnswer("YYNNNNNN", {"99", "SYSTEM ERROR", "0002", "SECOND"}), "SYSTEM ERROR", "99"},
        {"a text of 120 is cut to 100", ErrorAnswer("YNNNNNNN", {"0001", longText}),
         "EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE"
         "EEEEEEEEEEE",
         "0001"},
        {"no first entry", ErrorAnswer("NYNNNNNN", {"0002", "SECOND"}), "", ""},
        {"length field not digits", ErrorAnswer("YNNNNNNN", {"0012", "LIMIT"}, "01X7"), "", "301"},
    };
    for (const ErrorAnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        GuardedOutputs o;
        StandInHost host(enveloped ? kEnvelopeRequest : kPlainRequest,
                         {SendBytes(Wire(c.answer, enveloped))});
        EXPECT_EQ(Sale(host.Port(), enveloped, o).code, 100);
        EXPECT_TRUE(o.Sound());
        EXPECT_EQ(o.ApprovedCode.Text(), "0");
        EXPECT_EQ(o.ResponseText.Text(), c.text);
        EXPECT_EQ(o.ResponseCode.Text(), c.code);
        const std::string text(o.ResponseText.Get(), 100);
        if (std::strlen(c.text) < 50) {
            EXPECT_EQ(text.find_first_not_of('\0', std::strlen(c.text)), 50u)
                << "zeros up to byte 50, the caller's bytes behind them";
        }
        const auto all = o.All();
        for (size_t i = 3; i < all.size(); ++i) EXPECT_TRUE(all[i]->Untouched()) << i;
    }
}

// Bool() supplies both modes, and the lambda gives the test names a readable ending in place of an
// index.
INSTANTIATE_TEST_SUITE_P(Modes, Faults, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Envelope" : "Plain");
                         });

// --- the inquiry exchange ------------------------------------------------------
// The VFT plan inquiry (its answer carries no echo that the flow checks)
// through the exchange that the KOI and VFT flows share.

// An approved plan answer: "SS", its length, 12 characters, the figures.
std::string PlanAnswer() {
    const std::string payload =
        "SS0059HOSTECHO0007"
        "00"
        "06"
        "000000025000"
        "000000150000"
        "000150"
        "0180";
    std::string frame = "\x02" + payload + "\x03";
    frame += static_cast<char>(poscomm::ComputeLRC(frame.data() + 1, frame.size() - 1));
    return frame;
}

// The plain answer with its four length digits replaced, enciphered.
std::string PlanWire(const char* lengthDigits = nullptr, bool rightLRC = true) {
    // The digits are replaced after the LRC was computed and it is not renewed, so a frame with a
    // false length carries the LRC of the original one.
    std::string plain = PlanAnswer();
    if (lengthDigits != nullptr) plain.replace(3, 4, lengthDigits);
    // XOR with a value other than zero always changes the byte, so the LRC is wrong whatever it
    // was before.
    if (!rightLRC) plain.back() = static_cast<char>(plain.back() ^ 0x5A);
    return Wire(plain, false);
}

struct InquiryOutputs {
    // The sizes include the terminating zero: 13 bytes hold an amount of 12 digits, 3 bytes a
    // count of two.
    GuardedBuffer instnumber{3, false}, hostlogkey{19, false}, authcode{7, false},
        ApprovedCode{2, true}, InstNumber{3, true}, InstAmount{13, true}, Point{10, true},
        PointTL{13, true}, TPPoint{10, true}, TPPointTL{13, true}, VFTAmount{13, true},
        VFTRate{7, true}, VFTDayCount{5, true}, ResponseCode{5, true}, ResponseText{2046, true};

    std::vector<const GuardedBuffer*> All() const {
        return {&ApprovedCode, &instnumber, &hostlogkey,  &authcode,     &InstNumber,
                &InstAmount,   &Point,      &PointTL,     &TPPoint,      &TPPointTL,
                &VFTAmount,    &VFTRate,    &VFTDayCount, &ResponseCode, &ResponseText};
    }
    bool Sound() const {
        for (const GuardedBuffer* b : All())
            if (!b->CanariesIntact() || !b->HoldsText()) return false;
        return true;
    }
    bool OnlyApprovedCodeAndInstNumberWritten() const {
        for (const GuardedBuffer* b : All())
            if (b != &ApprovedCode && b != &InstNumber && !b->Untouched()) return false;
        return true;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const GuardedBuffer* b : All()) texts.push_back(b->Text());
        return texts;
    }
};

CallResult PlanInquiry(const char* port, InquiryOutputs& o,
                       const poscomm::ExchangeTiming& timing = WaitsFor(EndedBy::Host)) {
    o.instnumber.Set("06");  // in/out: the count asked for
    poscomm::VFTTransactionArgs a{};
    a.hostip = "127.0.0.1";
    a.ownip = kPlainKey;
    a.port = port;
    a.mid = kMid;
    a.tid = "12345678";
    a.vftkind = "3";
    a.ccno = "4938410000000018";
    a.expdate = "";
    a.cvc = "";
    a.extField = "";
    a.vftcode = "VF06";
    a.amount = "150000";
    a.CurrencyCode = "";
    a.instnumber = o.instnumber.Get();
    a.orderid = "";
    a.koicode = "";
    a.hostlogkey = o.hostlogkey.Get();
    a.authcode = o.authcode.Get();
    a.ApprovedCode = o.ApprovedCode.Get();
    a.InstNumber = o.InstNumber.Get();
    a.InstAmount = o.InstAmount.Get();
    a.Point = o.Point.Get();
    a.PointTL = o.PointTL.Get();
    a.TPPoint = o.TPPoint.Get();
    a.TPPointTL = o.TPPointTL.Get();
    a.VFTAmount = o.VFTAmount.Get();
    a.VFTRate = o.VFTRate.Get();
    a.VFTDayCount = o.VFTDayCount.Get();
    a.ResponseCode = o.ResponseCode.Get();
    a.ResponseText = o.ResponseText.Get();
    const auto start = Clock::now();
    CallResult r;
    r.code = poscomm::RunVFTTransaction(a, timing);
    r.ms = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    return r;
}

// Both inserts go to the front, so the one made last comes first: `first`, then a pause of 20 ms,
// then the rest. The pause is needed here because InPieces() puts none before its first piece.
std::vector<PeerStep> With(PeerStep first, std::vector<PeerStep> rest) {
    rest.insert(rest.begin(), PauseMs(20));
    rest.insert(rest.begin(), std::move(first));
    return rest;
}

struct InquiryFault {
    const char* name;
    std::vector<PeerStep> script;  // without a script: a port on which nothing listens
    int result;
    EndedBy end;
    // This flag decides, not an empty script: the silence row has an empty script too, but there a
    // host listens and says nothing.
    bool refused = false;
};

TEST(InquiryFaults, EachEndsWithItsCodeInBoundedTimeAndWritesOnlyWhatItMay) {
    const std::string wire = PlanWire();
    InquiryOutputs reference;
    {
        StandInHost host(kPlainRequest, {SendBytes(wire)});
        ASSERT_EQ(PlanInquiry(host.Port(), reference).code, 100);
        ASSERT_EQ(reference.ApprovedCode.Text(), "1");
        ASSERT_EQ(reference.VFTAmount.Text(), "000000150000");
    }
    const InquiryFault faults[] = {
        {"refused connection", {}, 113, EndedBy::Host, true},
        {"close before any byte", {CloseNow()}, 115, EndedBy::Host},
        {"silence until the answer limit", {}, 121, EndedBy::AnswerLimit},
        {"close after 30 bytes, inside the message",
         {SendBytes(wire.substr(0, 30)), CloseNow()},
         103,
         EndedBy::Host},
        {"close after 100 bytes, the message inside them",
         {SendBytes(wire.substr(0, 100)), CloseNow()},
         100,
         EndedBy::Host},
        {"many small pieces", InPieces(wire, 16, 1), 100, EndedBy::Host},
        // The limit ends the read with what arrived, which here holds the message.
        {"the message at once, then a drip that outlasts the answer limit",
         With(SendBytes(wire.substr(0, 100)), InPieces(wire.substr(100, 120), 1, 20)), 100,
         EndedBy::AnswerLimit},
        {"garbage", {SendBytes(Garbage(wire.size()))}, 103, EndedBy::Host},
        {"the answer and more, 4096 bytes in all",
         {SendBytes(wire + Garbage(4096 - wire.size()))},
         100,
         EndedBy::Host},
        {"length field beyond the cipher frame", {SendBytes(PlanWire("2000"))}, 301, EndedBy::Host},
        {"length field below the smallest frame",
         {SendBytes(PlanWire("0005"))},
         301,
         EndedBy::Host},
        {"length field not digits", {SendBytes(PlanWire("00A9"))}, 301, EndedBy::Host},
        {"length field longer than the message", {SendBytes(PlanWire("0100"))}, 103, EndedBy::Host},
        {"wrong LRC", {SendBytes(PlanWire(nullptr, false))}, 103, EndedBy::Host},
    };
    for (const InquiryFault& c : faults) {
        SCOPED_TRACE(c.name);
        InquiryOutputs o;
        CallResult r;
        const poscomm::ExchangeTiming timing = WaitsFor(c.end);
        if (c.refused) {
            const std::string port = RefusingPort();
            r = PlanInquiry(port.c_str(), o, timing);
        } else {
            StandInHost host(kPlainRequest, c.script);
            r = PlanInquiry(host.Port(), o, timing);
        }
        EXPECT_EQ(r.code, c.result);
        ExpectEndedBy(c.end, timing, r.ms);
        EXPECT_TRUE(o.Sound());
        if (c.result == 100) {
            EXPECT_EQ(o.Texts(), reference.Texts());
        } else {
            // The inquiry gives the count back whatever happens.
            EXPECT_EQ(o.ApprovedCode.Text(), "0");
            EXPECT_EQ(o.InstNumber.Text(), "06");
            EXPECT_TRUE(o.OnlyApprovedCodeAndInstNumberWritten());
        }
    }
}

TEST(InquiryFaults, AnAnswerSplitAtAnyOffsetIsReadWhole) {
    const std::string wire = PlanWire();
    InquiryOutputs reference;
    {
        StandInHost host(kPlainRequest, {SendBytes(wire)});
        ASSERT_EQ(PlanInquiry(host.Port(), reference).code, 100);
    }
    int failures = 0;
    for (size_t offset = 1; offset < wire.size() && failures < 5; ++offset) {
        InquiryOutputs o;
        StandInHost host(kPlainRequest, {SendBytes(wire.substr(0, offset)), PauseMs(2),
                                         SendBytes(wire.substr(offset))});
        const int code = PlanInquiry(host.Port(), o).code;
        if (code != 100 || o.Texts() != reference.Texts() || !o.Sound()) {
            ADD_FAILURE() << "split at " << offset << ": " << code;
            ++failures;
        }
    }
}

}  // namespace
