// The checks of the caller's texts in the card and point exports: the
// record's Validate and BuildRequest for every kind, then the whole driver
// with the same texts against a loopback port where nothing listens (one
// connect attempt, no pause), so no input ever reaches a host and the run
// never waits. The driver's code must be the first failing check's code
// (amount, key text, record, layout), or 105/113 once every check passed,
// and it must not write any output but ApprovedCode.
//
// Input: one selector byte (kind, real or fuzzed version text), then the 21
// texts of the driver's argument set, separated by zero bytes.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "poscomm/api/card_transaction_driver.h"
#include "poscomm/api/version_text.h"
#include "poscomm/card/card.h"
#include "poscomm/cipher/cipher.h"
#include "poscomm/util/util.h"

using namespace poscomm;
using namespace poscomm_fuzz;

namespace {

constexpr int kKinds[] = {kKindCardTransaction, kKindCardReversal, kKindPointTransaction,
                          kKindPointReversal};
std::string refusedPort;

// A loopback port bound by a socket of ours that never listens: connects to
// it are refused at once, and no other program can take the port meanwhile
// (the socket stays open for the life of the fuzz program).
std::string RefusedPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    return std::to_string(ntohs(a.sin_port));
}

CardTransactionInputs Inputs(CallerTexts& texts, bool fuzzedVersion) {
    CardTransactionInputs in;
    const char** members[] = {
        &in.ownip,        &in.hostip,   &in.port,       &in.mid,      &in.tid,       &in.ccno,
        &in.expdate,      &in.extField, &in.amount,     &in.authcode, &in.trancode,  &in.cvc,
        &in.instnumber,   &in.orderid,  &in.hostlogkey, &in.reqno,    &in.multpoint, &in.extpoint,
        &in.CurrencyCode, &in.koicode,  &in.versionText};
    size_t n = 0;
    for (const char** member : members) *member = texts.At(n++);
    if (!fuzzedVersion) in.versionText = VersionText();
    return in;
}

// Checks the request laid out in a buffer of the driver's size.
int LayOut(const CCardTransaction& record, const CardTransactionInputs& in) {
    std::unique_ptr<unsigned char[]> request(new unsigned char[kCardRequestBufferSize]);
    std::memset(request.get(), 0x5A, kCardRequestBufferSize);
    const int length = record.BuildRequest(in, request.get(), kCardRequestBufferSize);
    Require(length >= 0 && length <= kCipherFrameSize, "request inside the cipher frame");
    for (size_t i = static_cast<size_t>(length); i < kCardRequestBufferSize; ++i)
        Require(request[i] == 0, "zeros behind the request");
    if (length > 0) {
        Require(length >= 3 && request[0] == kSTX && request[length - 2] == kETX,
                "request framing");
        Require(
            ComputeLRC(request.get() + 1, static_cast<size_t>(length - 2)) == request[length - 1],
            "request LRC");
    }
    return length;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    UseTestKeys();
    refusedPort = RefusedPort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Selected input = Select(data, size);
    const int kind = kKinds[input.selector & 3];
    CallerTexts texts(input.data, input.size);
    CardTransactionInputs in = Inputs(texts, (input.selector & 4) != 0);

    // The record alone, with the caller's host and port.
    {
        CCardTransaction record(kind);
        const int code = record.Validate(in).code;
        Require(code == 0 || (code >= 131 && code <= 188), "Validate result");
        const int length = LayOut(record, in);
        if (code != 0) Require(length == 0, "request laid out after failed checks");
    }

    // The driver, with a host that refuses at once.
    in.hostip = "127.0.0.1";
    in.port = refusedPort.c_str();
    CCardTransaction record(kind);
    const int checks = record.Validate(in).code;
    const int length = checks == 0 ? LayOut(record, in) : 0;
    const char* key = in.ownip;
    int expected = 0;
    if (in.amount == nullptr) {
        expected = 137;
    } else if (key == nullptr || key[0] == '\0' ||
               (std::strchr(key, ',') == nullptr && CheckAddressText(key) != 0)) {
        expected = 141;
    } else if (checks != 0) {
        expected = checks;
    } else if (length == 0) {
        expected = 401;
    }

    OutputBuffer approved(2), text(101), responseCode(5), authcode(7), hostlogkey(19),
        instNumber(3), instAmount(13), point(10), pointTL(13), tpPoint(10), tpPointTL(13);
    CardTransactionOutputs out;
    out.ApprovedCode = approved.Get();
    out.ResponseText = text.Get();
    out.ResponseCode = responseCode.Get();
    out.Authcode = authcode.Get();
    out.Hostlogkey = hostlogkey.Get();
    out.InstNumber = instNumber.Get();
    out.InstAmount = instAmount.Get();
    out.Point = point.Get();
    out.PointTL = pointTL.Get();
    out.TPPoint = tpPoint.Get();
    out.TPPointTL = tpPointTL.Get();
    ExchangeTiming timing;
    timing.connectAttempts = 1;
    timing.attemptPauseMs = 0;
    timing.answerLimitMs = 100;
    timing.interByteMs = 50;
    const int result = RunCardTransaction(in, out, kind, timing);

    if (expected != 0) {
        Require(result == expected, "driver code is the first failing check's");
    } else {
        Require(result == 105 || result == 113, "checked request: refused key or no host");
    }
    if (in.amount == nullptr) {
        Require(approved.Untouched(), "ApprovedCode written without an amount");
    } else {
        Require(std::strcmp(approved.Get(), "0") == 0, "ApprovedCode \"0\"");
    }
    const OutputBuffer* rest[] = {&text,       &responseCode, &authcode, &hostlogkey, &instNumber,
                                  &instAmount, &point,        &pointTL,  &tpPoint,    &tpPointTL};
    for (const OutputBuffer* b : rest) Require(b->Untouched(), "output written without an answer");
    return 0;
}
