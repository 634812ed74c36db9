// The KOI and VFT flows end to end on their answer side: the KOI inquiry, the
// VFT plan inquiry and the VFT sale, reversal and "66" send a valid request
// to a loopback host that answers with the fuzzed frame, enciphered with the
// terminal's key. So the shared exchange's frame checks (the "SS" length
// field, the LRC), the unframed and error answers and every answer reader
// run as the export runs them, into output buffers of exactly the minimum
// sizes.
//
// Input: one selector byte, then the plain answer frame. Selector bits 0-2
// pick the flow; bit 6 puts the request's sequence number into the answer's
// echo, bit 7 makes the LRC right for the frame's length field, bit 5 sends
// the fuzzed bytes as they are, without the cipher.

#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "poscomm/api/inquiry_flows.h"
#include "poscomm/cipher/cipher.h"
#include "poscomm/util/util.h"
#include "support/stand_in_host.h"

using namespace poscomm;
using namespace poscomm_fuzz;
using poscomm_test::StandInHost;

namespace {

constexpr char kKey[] = "127.0.0.1";
constexpr size_t kSequenceInRequest = 29;  // STX "SS" length, the tag, mid, tid
constexpr size_t kEchoInAnswer = 15;       // STX "SS" length, the host's 8 characters
constexpr const char* kVftKinds[] = {"0", "1", "2", "3"};

StandInHost* host = nullptr;

ExchangeTiming Quick() {
    ExchangeTiming t;
    t.connectAttempts = 1;
    t.attemptPauseMs = 0;
    t.answerLimitMs = 2000;
    t.interByteMs = 200;
    return t;
}

// The answer on the wire for one request.
std::string Shape(unsigned selector, std::string plain, const std::string& request) {
    if ((selector & 0x20) != 0) return plain;
    plain.resize(kCipherFrameSize, '\0');
    std::string clear(kCipherFrameSize, '\0');
    if (request.size() >= kCipherFrameSize)
        Require(!DecryptMessage(kKey, reinterpret_cast<const unsigned char*>(request.data()),
                                reinterpret_cast<unsigned char*>(&clear[0]))
                     .Failed(),
                "request deciphered");
    if ((selector & 0x40) != 0)
        plain.replace(kEchoInAnswer, 4, clear.substr(kSequenceInRequest, 4));
    if ((selector & 0x80) != 0 && plain[1] == 'S' && plain[2] == 'S') {
        const std::string digits = plain.substr(3, 4);
        const long length = IsDigits(digits.c_str()) ? TextToInt(digits.c_str()) : 0;
        if (length >= 9 && length <= static_cast<long>(kCipherFrameSize))
            plain[static_cast<size_t>(length) - 1] =
                static_cast<char>(ComputeLRC(plain.data() + 1, static_cast<size_t>(length) - 2));
    }
    std::string wire(kCipherFrameSize, '\0');
    Require(!EncryptMessage(kKey, reinterpret_cast<const unsigned char*>(plain.data()),
                            reinterpret_cast<unsigned char*>(&wire[0]))
                 .Failed(),
            "answer enciphered");
    return wire;
}

bool Defined(int code) {
    // 113 and 120 only when the machine is too loaded for the loopback host.
    const bool defined = code == 100 || code == 103 || code == 113 || code == 115 || code == 120 ||
                         code == 121 || code == 301;
    if (!defined) std::fprintf(stderr, "result %d\n", code);
    return defined;
}

void KOI() {
    OutputBuffer approved(2), count(4), code(5), text(2046);
    std::vector<OutputBuffer> records;
    for (int i = 0; i < kCampaignRecordSlots; ++i) records.emplace_back(121);
    KOIInquiryArgs a{};
    a.hostip = "127.0.0.1";
    a.ownip = kKey;
    a.port = host->Port();
    a.mid = "0123456789";
    a.tid = "12345678";
    a.ccno = "4938410000000018";
    a.ApprovedCode = approved.Get();
    a.CampMessageCount = count.Get();
    for (int i = 0; i < kCampaignRecordSlots; ++i) a.CampRecord[i] = records[i].Get();
    a.ResponseCode = code.Get();
    a.ResponseText = text.Get();
    const int result = RunKOIInquiry(a, Quick());
    Require(Defined(result), "KOI result");
    Require(approved.HoldsText() && count.HoldsText() && code.HoldsText() && text.HoldsText(),
            "KOI outputs stay texts");
    for (const OutputBuffer& r : records) Require(r.HoldsText(), "KOI record stays a text");
}

void VFT(const char* kind) {
    OutputBuffer instnumber(3), hostlogkey(19), authcode(7), approved(2), instNumber(3),
        instAmount(13), point(10), pointTL(13), tpPoint(10), tpPointTL(13), vftAmount(13),
        vftRate(7), vftDayCount(5), code(5), text(2046);
    std::strcpy(instnumber.Get(), "03");
    const bool reversal = std::strcmp(kind, "1") == 0 || std::strcmp(kind, "2") == 0;
    std::strcpy(hostlogkey.Get(), reversal ? "123456789012345678" : "");
    std::strcpy(authcode.Get(), reversal ? "AB12CD" : "");
    VFTTransactionArgs a{};
    a.hostip = "127.0.0.1";
    a.ownip = kKey;
    a.port = host->Port();
    a.mid = "0123456789";
    a.tid = "12345678";
    a.vftkind = kind;
    a.ccno = "4938410000000018";
    a.expdate = "2612";
    a.cvc = "123";
    a.extField = "";
    a.vftcode = "VF06";
    a.amount = "150000";
    a.CurrencyCode = "TL";
    a.instnumber = instnumber.Get();
    a.orderid = "ORDER-2026.12/22_0000001";
    a.koicode = "";
    a.hostlogkey = hostlogkey.Get();
    a.authcode = authcode.Get();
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
    const int result = RunVFTTransaction(a, Quick());
    Require(Defined(result), "VFT result");
    const OutputBuffer* all[] = {&instnumber, &hostlogkey, &authcode,    &approved, &instNumber,
                                 &instAmount, &point,      &pointTL,     &tpPoint,  &tpPointTL,
                                 &vftAmount,  &vftRate,    &vftDayCount, &code,     &text};
    for (const OutputBuffer* b : all) Require(b->HoldsText(), "VFT output stays a text");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    UseTestKeys();
    host = new StandInHost(StandInHost::EveryConnection{1056});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Selected input = Select(data, size);
    if (input.size > 2 * kCipherFrameSize) return 0;
    const std::string plain(reinterpret_cast<const char*>(input.data), input.size);
    const unsigned selector = input.selector;
    host->Answer(
        [selector, plain](const std::string& request) { return Shape(selector, plain, request); });
    const unsigned flow = selector & 7;
    if (flow == 0 || flow >= 5) {
        KOI();
    } else {
        VFT(kVftKinds[flow - 1]);
    }
    return 0;
}
