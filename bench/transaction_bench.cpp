// One card transaction without the network, in process: input checks,
// request layout, encipher, then, on an answer prepared once by the host
// simulator, decipher, LRC check and reading into the caller's buffers, and
// the wipe of both buffers, as the driver does per call. For a sale and for
// a point inquiry, and once more without the two cipher calls, so that the
// cost of everything around the cipher stands next to the cipher's own.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "poscomm/card/card_transaction.h"
#include "poscomm/cipher/cipher.h"
#include "poscomm/util/util.h"
#include "tools/poshost/server/host_simulator.h"
#include "tools/poshost/wire/wire_codec.h"

namespace {

using namespace poscomm;

// Throw-away phrases for the run.
constexpr char kPhrase24[] = "BENCH-PHRASE-24-CHARS-OK";
constexpr char kPhrase12[] = "BENCH-PHR-12";
constexpr char kOwnip[] = "192.168.1.10";  // an address: the keys are personalised
constexpr int kFrame = kCipherFrameSize;

struct Outputs {
    char ApprovedCode[2], ResponseText[101], ResponseCode[5], Authcode[7], Hostlogkey[19],
        InstNumber[3], InstAmount[13], Point[10], PointTL[13], TPPoint[10], TPPointTL[13];
    CardTransactionOutputs View() {
        CardTransactionOutputs out;
        out.ApprovedCode = ApprovedCode;
        out.ResponseText = ResponseText;
        out.ResponseCode = ResponseCode;
        out.Authcode = Authcode;
        out.Hostlogkey = Hostlogkey;
        out.InstNumber = InstNumber;
        out.InstAmount = InstAmount;
        out.Point = Point;
        out.PointTL = PointTL;
        out.TPPoint = TPPoint;
        out.TPPointTL = TPPointTL;
        return out;
    }
};

// The host's test card that is approved (docs/poshost.md).
CardTransactionInputs SaleInputs() {
    CardTransactionInputs in;
    in.ownip = kOwnip;
    in.hostip = "127.0.0.1";
    in.port = "9000";
    in.mid = "1234567890";
    in.tid = "12345678";
    in.ccno = "4938410000000018";
    in.expdate = "3012";
    in.amount = "1000";
    in.authcode = "";
    in.trancode = "5";
    in.cvc = "123";
    in.instnumber = "0";
    in.orderid = "ORDER-000000000000000001";
    in.reqno = "001";
    in.multpoint = "00";
    in.extpoint = "000000";
    in.CurrencyCode = "TL";
    in.versionText = " 2.3.4";
    return in;
}

CardTransactionInputs PointInquiryInputs() {
    CardTransactionInputs in = SaleInputs();
    in.trancode = "PNTI";
    in.amount = "0";
    in.orderid = "";
    in.cvc = "";
    return in;
}

struct Case {
    int kind;
    CardTransactionInputs in;
    unsigned char plainAnswer[kFrame];
    unsigned char cipheredAnswer[kFrame];
};

// The host simulator's answer to the request, as a zero-padded frame, in
// the clear and enciphered under the terminal's key text.
bool Prepare(Case& c) {
    CCardTransaction record(c.kind);
    unsigned char request[kCardRequestBufferSize];
    if (record.Validate(c.in).Failed()) return false;
    const int length = record.BuildRequest(c.in, request, sizeof request);
    if (length == 0) return false;
    poshost::HostState state(50000);
    poshost::Scenario scenario;
    poshost::CampaignTable campaigns;
    poshost::PlanTable plans;
    poshost::HostSimulator simulator(state, scenario, campaigns, plans);
    const std::string answer =
        simulator
            .Handle(std::string(reinterpret_cast<const char*>(request), size_t(length)), "plain")
            .answer;
    if (answer.empty() || answer.size() > size_t(kFrame)) return false;
    std::memset(c.plainAnswer, 0, kFrame);
    std::memcpy(c.plainAnswer, answer.data(), answer.size());
    return !EncryptMessage(kOwnip, c.plainAnswer, c.cipheredAnswer).Failed();
}

// One transaction's work; withCipher false leaves out the two cipher calls
// and reads the prepared answer in the clear.
bool RunOnce(const Case& c, Outputs& o, bool withCipher) {
    unsigned char request[kCardRequestBufferSize];
    unsigned char answer[kCardRequestBufferSize];
    CCardTransaction record(c.kind);
    bool ok =
        !record.Validate(c.in).Failed() && record.BuildRequest(c.in, request, sizeof request) != 0;
    if (ok && withCipher) ok = !EncryptMessage(kOwnip, request, request).Failed();
    if (ok) {
        std::memcpy(answer, withCipher ? c.cipheredAnswer : c.plainAnswer, kFrame);
        if (withCipher) ok = !DecryptMessage(kOwnip, answer, answer).Failed();
        ok = ok && CheckLRCToEnd(answer + 1, kFrame) &&
             record.ParseAnswer(answer, kFrame, c.in, o.View()) == 100;
    }
    SecureWipe(request, sizeof request);
    SecureWipe(answer, sizeof answer);
    return ok;
}

Case gSale{kKindCardTransaction, SaleInputs(), {}, {}};
Case gPointInquiry{kKindPointTransaction, PointInquiryInputs(), {}, {}};

void Transaction(benchmark::State& state, const Case& c, bool withCipher) {
    Outputs o{};
    for (auto _ : state) {
        if (!RunOnce(c, o, withCipher)) {
            state.SkipWithError("the transaction failed");
            break;
        }
        benchmark::DoNotOptimize(o);
    }
}

void BM_Sale(benchmark::State& state) {
    Transaction(state, gSale, true);
}
void BM_Sale_AroundTheCipher(benchmark::State& state) {
    Transaction(state, gSale, false);
}
void BM_PointInquiry(benchmark::State& state) {
    Transaction(state, gPointInquiry, true);
}
void BM_PointInquiry_AroundTheCipher(benchmark::State& state) {
    Transaction(state, gPointInquiry, false);
}

// The cipher's part of one transaction: one frame enciphered, one deciphered.
void BM_CipherOfOneTransaction(benchmark::State& state) {
    unsigned char frame[kFrame];
    std::memcpy(frame, gSale.cipheredAnswer, kFrame);
    for (auto _ : state) {
        if (EncryptMessage(kOwnip, frame, frame).Failed() ||
            DecryptMessage(kOwnip, frame, frame).Failed()) {
            state.SkipWithError("the cipher refuses the key");
            break;
        }
        benchmark::DoNotOptimize(frame);
    }
}

// poshost's work for one sale request, in process: decipher, book and
// answer, encipher (the connection's reading, writing and log left out).
void BM_HostAnswersOneSale(benchmark::State& state) {
    unsigned char request[kCardRequestBufferSize];
    CCardTransaction record(gSale.kind);
    if (record.Validate(gSale.in).Failed() ||
        record.BuildRequest(gSale.in, request, sizeof request) == 0 ||
        EncryptMessage(kOwnip, request, request).Failed()) {
        state.SkipWithError("no request");
        return;
    }
    const std::string wire(reinterpret_cast<const char*>(request), kFrame);
    poshost::HostState books(50000);
    poshost::Scenario scenario;
    poshost::CampaignTable campaigns;
    poshost::PlanTable plans;
    poshost::HostSimulator simulator(books, scenario, campaigns, plans);
    const poshost::KeyConfig keys;
    for (auto _ : state) {
        const poshost::DecodedRequest decoded = poshost::DecodeRequest(wire, kOwnip, keys);
        const poshost::HandledRequest handled = simulator.Handle(decoded.message, decoded.mode);
        std::string error;
        std::string answer = poshost::EncodeAnswer(handled.answer, decoded, false, error);
        if (answer.size() != size_t(kFrame)) {
            state.SkipWithError("no answer");
            break;
        }
        benchmark::DoNotOptimize(answer);
    }
}

BENCHMARK(BM_Sale);
BENCHMARK(BM_Sale_AroundTheCipher);
BENCHMARK(BM_PointInquiry);
BENCHMARK(BM_PointInquiry_AroundTheCipher);
BENCHMARK(BM_CipherOfOneTransaction);
BENCHMARK(BM_HostAnswersOneSale);

}  // namespace

int main(int argc, char** argv) {
    setenv("POSCOMM_CIPHER_PHRASE_24", kPhrase24, 1);
    setenv("POSCOMM_CIPHER_PHRASE_12", kPhrase12, 1);
    setenv("POSCOMM_ENVELOPE_DEFAULT_KEY", "01,23,45,67,89,01,23,45", 1);
    Outputs o{};
    if (!Prepare(gSale) || !Prepare(gPointInquiry) || !RunOnce(gSale, o, true) ||
        std::strcmp(o.ApprovedCode, "1") != 0 || !RunOnce(gPointInquiry, o, true) ||
        !RunOnce(gSale, o, false)) {
        std::fprintf(stderr, "transaction bench: the prepared transactions do not go through\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
