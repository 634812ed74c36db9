// The checks of the caller's texts in the KOI and VFT exports: the KOI
// inquiry request, the VFT inquiry request and the VFT sale request (sale,
// reversal, "66"), each built from fuzzed texts. A refused text must end in
// a check code (131-188); an accepted one in a whole frame: STX, "SS", its
// own length, ETX and the LRC, inside the 1056-byte cipher frame.
//
// The flows behind the KOI and VFT exports get fuzzed texts as well, with a
// loopback port where nothing listens: they must end with a check code, the
// cipher's 105 or 113, and leave every output a text.
//
// Input: one selector byte (which request or flow, which VFT code), then the
// texts in the order of the request's constructor or the export's
// parameters, separated by zero bytes.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "poscomm/api/inquiry_flows.h"
#include "poscomm/cipher/cipher.h"
#include "poscomm/inquiry/inquiry.h"
#include "poscomm/util/util.h"
#include "support/request_frame.h"

using namespace poscomm;
using namespace poscomm_fuzz;

namespace {

// The codes the VFT export's kinds lead to (no other reaches the request).
constexpr const char* kSaleCodes[] = {"54", "75", "66", "54"};

void RequireFrame(const char* data, int length) {
    Require(length >= 9 && length <= kCipherFrameSize, "frame inside the cipher frame");
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
    Require(bytes[0] == kSTX && data[1] == 'S' && data[2] == 'S', "frame header");
    char lengthText[5] = {};
    std::memcpy(lengthText, data + 3, 4);
    Require(IsDigits(lengthText) && TextToInt(lengthText) == length, "frame length field");
    Require(bytes[length - 2] == kETX, "frame ETX");
    Require(ComputeLRC(bytes + 1, static_cast<size_t>(length - 2)) == bytes[length - 1],
            "frame LRC");
}

void RequireCheckCode(int code) {
    Require(code >= 131 && code <= 188, "check code");
}

void KOIRequest(CallerTexts& t) {
    const CKOIInquiryRequest request(t.At(0), t.At(1), t.At(2), t.At(3));
    const std::string frame = ::test::RequestFrame(request);
    if (!request.GetFailure().Failed()) {
        RequireFrame(frame.data(), static_cast<int>(frame.size()));
        Require(std::strlen(request.GetTransSeqNo()) == 4, "sequence number of four digits");
    } else {
        RequireCheckCode(request.GetFailure().code);
        Require(frame.empty(), "a refused request writes no frame");
    }
}

void VFTInquiryRequest(CallerTexts& t) {
    // The flow's own sequence number buffer and the caller's instnumber (3 bytes).
    char* transSeqNo = t.Writable(2, 5);
    char* instnumber = t.Writable(4, 3);
    CVFTInquiryRequest request(t.At(0), t.At(1), transSeqNo, t.At(3), instnumber, t.At(5), t.At(6));
    const std::string frame = ::test::RequestFrame(request);
    if (!request.GetFailure().Failed()) {
        RequireFrame(frame.data(), static_cast<int>(frame.size()));
    } else {
        RequireCheckCode(request.GetFailure().code);
        Require(frame.empty(), "a refused request writes no frame");
    }
    Require(std::memchr(instnumber, 0, 3) != nullptr, "instnumber stays a text");
}

void VFTSaleRequest(CallerTexts& t, const char* code) {
    const CVFTSaleRequest request(t.At(0), t.At(1), t.At(2), code, t.At(4), t.At(5), t.At(6),
                                  t.At(7), t.At(8), t.At(9), t.At(10), t.At(11), t.At(12), t.At(13),
                                  t.At(14), t.At(15));
    const std::string frame = ::test::RequestFrame(request);
    if (!request.GetFailure().Failed()) {
        RequireFrame(frame.data(), static_cast<int>(frame.size()));
    } else {
        RequireCheckCode(request.GetFailure().code);
        Require(frame.empty(), "a refused request writes no frame");
    }
}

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

ExchangeTiming Refused() {
    ExchangeTiming t;
    t.connectAttempts = 1;
    t.attemptPauseMs = 0;
    return t;
}

// Whatever the texts, the flow ends before it could reach a host.
void RequireRefusedBeforeAnyAnswer(int code) {
    Require(code == 105 || code == 113 || (code >= 131 && code <= 188),
            "flow result without a host");
}

// The KOI export's texts: hostip, ownip, port, mid, tid, ccno; the host is
// always the refusing loopback port.
void KOIFlow(CallerTexts& t) {
    OutputBuffer approved(2), count(4), code(5), text(2046);
    std::vector<OutputBuffer> records;
    for (int i = 0; i < kCampaignRecordSlots; ++i) records.emplace_back(121);
    KOIInquiryArgs a{};
    a.hostip = "127.0.0.1";
    a.ownip = t.At(1);
    a.port = refusedPort.c_str();
    a.mid = t.At(3);
    a.tid = t.At(4);
    a.ccno = t.At(5);
    a.ApprovedCode = approved.Get();
    a.CampMessageCount = count.Get();
    for (int i = 0; i < kCampaignRecordSlots; ++i) a.CampRecord[i] = records[i].Get();
    a.ResponseCode = code.Get();
    a.ResponseText = text.Get();
    RequireRefusedBeforeAnyAnswer(RunKOIInquiry(a, Refused()));
    Require(approved.HoldsText() && count.HoldsText() && code.HoldsText() && text.HoldsText(),
            "KOI outputs stay texts");
    for (const OutputBuffer& r : records) Require(r.HoldsText(), "KOI record stays a text");
}

// The VFT export's texts in its order (1-18), the host refusing.
void VFTFlow(CallerTexts& t) {
    OutputBuffer approved(2), instNumber(3), instAmount(13), point(10), pointTL(13), tpPoint(10),
        tpPointTL(13), vftAmount(13), vftRate(7), vftDayCount(5), code(5), text(2046);
    VFTTransactionArgs a{};
    a.hostip = "127.0.0.1";
    a.ownip = t.At(1);
    a.port = refusedPort.c_str();
    a.mid = t.At(3);
    a.tid = t.At(4);
    a.vftkind = t.At(5);
    a.ccno = t.At(6);
    a.expdate = t.At(7);
    a.cvc = t.At(8);
    a.extField = t.At(9);
    a.vftcode = t.At(10);
    a.amount = t.At(11);
    a.CurrencyCode = t.At(12);
    a.instnumber = t.Writable(13, 3);
    a.orderid = t.At(14);
    a.koicode = t.At(15);
    a.hostlogkey = t.Writable(16, 19);
    a.authcode = t.Writable(17, 7);
    a.ApprovedCode = approved.Get();
    a.InstNumber = instNumber.Get();
    a.InstAmount = instAmount.Get();
    a.Point = point.Get();
    a.PointTL = pointTL.Get();
    a.TPPoint = tpPoint.Get();
    a.TPPointTL = tpPointTL.Get();
    a.VFTAmount = vftAmount.Get();
    a.VFTRate = vftRate.Get();
    a.VFTDayCount = vftDayCount.Get();
    a.ResponseCode = code.Get();
    a.ResponseText = text.Get();
    RequireRefusedBeforeAnyAnswer(RunVFTTransaction(a, Refused()));
    const OutputBuffer* all[] = {&approved, &instNumber,  &instAmount, &point,
                                 &pointTL,  &tpPoint,     &tpPointTL,  &vftAmount,
                                 &vftRate,  &vftDayCount, &code,       &text};
    for (const OutputBuffer* b : all) Require(b->HoldsText(), "VFT output stays a text");
    Require(std::memchr(a.instnumber, 0, 3) && std::memchr(a.hostlogkey, 0, 19) &&
                std::memchr(a.authcode, 0, 7),
            "in/out texts stay texts");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    UseTestKeys();
    refusedPort = RefusedPort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Selected input = Select(data, size);
    CallerTexts texts(input.data, input.size);
    switch (input.selector % 5) {
        case 0:
            KOIRequest(texts);
            break;
        case 1:
            VFTInquiryRequest(texts);
            break;
        case 2:
            VFTSaleRequest(texts, kSaleCodes[(input.selector >> 3) & 3]);
            break;
        case 3:
            KOIFlow(texts);
            break;
        default:
            VFTFlow(texts);
            break;
    }
    return 0;
}
