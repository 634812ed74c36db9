// The checks of the caller's texts in the KOI and VFT exports: the KOI
// inquiry request, the VFT inquiry request and the VFT sale request (sale,
// reversal, "66"), each built from fuzzed texts. A refused text must end in
// a check code (131-188); an accepted one in a whole frame: STX, "SS", its
// own length, ETX and the LRC, inside the 1056-byte cipher frame.
//
// Input: one selector byte (which request, which VFT code), then the texts
// in the order of the request's constructor, separated by zero bytes.

#include <cstring>

#include "fuzz_support.h"
#include "poscomm/cipher/cipher.h"
#include "poscomm/inquiry/inquiry.h"
#include "poscomm/util/util.h"

using namespace poscomm;
using namespace poscomm_fuzz;

namespace {

constexpr const char* kSaleCodes[] = {"54", "75", "66", nullptr};

void RequireFrame(const char* data, int length) {
    Require(length >= 9 && length <= kCipherFrameSize, "frame inside the cipher frame");
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
    Require(bytes[0] == kSTX && data[1] == 'S' && data[2] == 'S', "frame header");
    char lengthText[5] = {};
    std::memcpy(lengthText, data + 3, 4);
    Require(IsDigits(lengthText) && TextToInt(lengthText) == length, "frame length field");
    Require(bytes[length - 2] == kETX, "frame ETX");
    Require(ComputeLRC(bytes + 1, static_cast<size_t>(length - 2)) == bytes[length - 1], "frame LRC");
}

bool SameText(const char* a, const char* b) {
    char left[64] = {}, right[64] = {};
    std::strncpy(left, a, sizeof left - 1);
    std::strncpy(right, b, sizeof right - 1);
    TrimBlanks(left);
    TrimBlanks(right);
    return std::strcmp(left, right) == 0;
}

void RequireCheckCode(int code) {
    Require(code >= 131 && code <= 188, "check code");
}

void KOIRequest(CallerTexts& t) {
    try {
        const CKOIInquiryRequest request(t.At(0), t.At(1), t.At(2), t.At(3));
        RequireFrame(request.GetData(), request.GetLength());
        Require(std::strlen(request.GetTransSeqNo()) == 4, "sequence number of four digits");
    } catch (const CPacketFormaterException& e) {
        RequireCheckCode(e.GetCode());
    }
}

void VFTInquiryRequest(CallerTexts& t) {
    // The flow's own sequence number buffer and the caller's instnumber (3 bytes).
    char* transSeqNo = t.Writable(2, 5);
    char* instnumber = t.Writable(4, 3);
    try {
        CVFTInquiryRequest request(t.At(0), t.At(1), transSeqNo, t.At(3), instnumber, t.At(5),
                                   t.At(6));
        RequireFrame(request.GetBuffer(kCipherFrameSize), request.GetLength());
    } catch (int code) {
        RequireCheckCode(code);
    }
    Require(std::memchr(instnumber, 0, 3) != nullptr, "instnumber stays a text");
}

void VFTSaleRequest(CallerTexts& t, const char* code) {
    try {
        const CVFTSaleRequest request(t.At(0), t.At(1), t.At(2), code != nullptr ? code : t.At(3),
                                      t.At(4), t.At(5), t.At(6), t.At(7), t.At(8), t.At(9),
                                      t.At(10), t.At(11), t.At(12), t.At(13), t.At(14), t.At(15));
        RequireFrame(request.GetData(), request.GetLength());
        // What the host reads back is what was sent (blanks aside).
        const CVFTSaleRequest read(request.GetData(), request.GetLength());
        Require(SameText(read.GetFields().ccno, request.GetFields().ccno) &&
                    SameText(read.GetFields().amount, request.GetFields().amount) &&
                    SameText(read.GetFields().transactionCode, request.GetFields().transactionCode),
                "sale request read back");
    } catch (const CPacketFormaterException& e) {
        RequireCheckCode(e.GetCode());
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    UseTestKeys();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Selected input = Select(data, size);
    CallerTexts texts(input.data, input.size);
    switch (input.selector % 3) {
    case 0: KOIRequest(texts); break;
    case 1: VFTInquiryRequest(texts); break;
    default: VFTSaleRequest(texts, kSaleCodes[(input.selector >> 2) & 3]); break;
    }
    return 0;
}
