// The readers of the KOI and VFT answers and of the host error answer, as
// the inquiry flows run them on a deciphered answer.
// Every reader gets exactly the bytes it is told about; every field it
// fills must stay a terminated text of its width.
//
// Input: one selector byte (which reader), then the frame.

#include <cstring>

#include "fuzz_support.h"
#include "poscomm/framing/host_error_message.h"
#include "poscomm/inquiry/inquiry.h"

using namespace poscomm;
using namespace poscomm_fuzz;

namespace {

// Limits the input taken by the entry point and is also the size of the block that
// ReadVFTInquiryFromHeader allocates, so an accepted frame is never cut when it is copied there.
constexpr size_t kAnswerBufferSize = 2048;

// N is deduced from the array, so the search covers the declared width and no more: a char[3]
// holding "12" and a zero passes, three non-zero bytes stop the run. A plain pointer does not
// compile here.
template <size_t N>
void RequireText(const char (&field)[N], const char* what) {
    Require(std::memchr(field, 0, N) != nullptr, what);
}

void ReadKOI(const ExactBytes& frame) {
    CampaignRecordBuffers records;
    CKOIInquiryResponse answer(frame.Chars(), static_cast<int>(frame.Size()), records.places);
    // Both outcomes go on to the field checks, so a refused answer must leave terminated texts as
    // well.
    Require(answer.GetFailure().code == 0 || answer.GetFailure().code == 301, "KOI failure code");
    RequireText(answer.hostEcho, "KOI echo");
    RequireText(answer.transSeqNo, "KOI sequence number");
    RequireText(answer.CampMessageCount, "KOI record count");
    RequireText(answer.ResponseText, "KOI response text");
    RequireText(answer.trailer, "KOI trailer");
    RequireText(answer.ResponseCode, "KOI response code");
    for (const auto& record : records.record)
        Require(std::memchr(record, 0, kCampaignRecordSize) != nullptr, "KOI record");
    // The result is dropped because either value is allowed; the call only has to run cleanly on
    // whatever was read.
    answer.HasRecords();
}

// The VFT inquiry answer's outputs, in buffers of the sizes the export
// documents; every one stays a text of its width.
struct VFTInquiryOutputs {
    // Each width includes the terminator, so InstNumber holds two characters. The zero fill makes
    // an output that the reader leaves alone count as an empty text.
    char InstNumber[3] = {}, InstAmount[13] = {}, VFTAmount[13] = {}, VFTRate[7] = {},
         VFTDayCount[5] = {}, ResponseText[121] = {};
    // The braces fill Outputs by position, so the order decides which buffer each output gets. The
    // pointers lead into this object, which must outlive their use.
    CVFTInquiryResponse::Outputs Get() {
        return {InstNumber, InstAmount, VFTAmount, VFTRate, VFTDayCount, ResponseText};
    }
    void RequireTexts() const {
        RequireText(InstNumber, "VFT instalments");
        RequireText(InstAmount, "VFT instalment amount");
        RequireText(VFTAmount, "VFT amount");
        RequireText(VFTRate, "VFT rate");
        RequireText(VFTDayCount, "VFT day count");
        RequireText(ResponseText, "VFT response text");
    }
};

void ReadVFTInquiryCounted(const ExactBytes& frame) {
    // An empty ExactBytes still owns one byte, so a length read from the header would run past its
    // block.
    if (frame.Size() == 0) return;  // count 0 means "from the header", below
    VFTInquiryOutputs out;
    const CVFTInquiryResponse answer(static_cast<int>(frame.Size()), frame.Chars(), out.Get());
    Require(!answer.GetFailure().Failed(), "a counted VFT inquiry answer is always held");
    Require(std::strlen(answer.GetResponseCode()) <= 2, "VFT response code");
    answer.IsApproved();
    out.RequireTexts();
}

// Count 0: the length comes from the frame's header, inside the flow's
// 2048-byte answer buffer.
void ReadVFTInquiryFromHeader(const uint8_t* data, size_t size) {
    // The parentheses zero the block, so after a 10-byte input the other 2038 bytes are defined
    // zeros, even when the header claims a longer frame.
    std::unique_ptr<char[]> buffer(new char[kAnswerBufferSize]());
    std::memcpy(buffer.get(), data, size < kAnswerBufferSize ? size : kAnswerBufferSize);
    VFTInquiryOutputs out;
    const CVFTInquiryResponse answer(0, buffer.get(), out.Get());
    const int code = answer.GetFailure().code;
    Require(code == 0 || code == 301, "VFT inquiry code");
    // Reads as "301 implies length 0"; for code 0 the length is left unchecked.
    Require(code == 0 || answer.GetLength() == 0, "a refused answer holds nothing");
    Require(std::strlen(answer.GetResponseCode()) <= 2, "VFT response code");
    out.RequireTexts();
}

void ReadVFTSale(const ExactBytes& frame) {
    const CVFTSaleResponse answer(frame.Chars(), static_cast<int>(frame.Size()));
    // As with KOI, a refusal does not end the checks: all the fields below must be terminated
    // after code 301 too.
    Require(answer.GetFailure().code == 0 || answer.GetFailure().code == 301,
            "VFT sale failure code");
    const CVFTSaleResponse::Fields& f = answer.GetFields();
    RequireText(f.tag, "sale tag");
    RequireText(f.hostEcho, "sale echo");
    RequireText(f.transSeqNo, "sale sequence number");
    RequireText(f.ResponseCode, "sale response code");
    RequireText(f.authcode, "sale authcode");
    RequireText(f.hostlogkey, "sale host log key");
    RequireText(f.InstNumber, "sale instalments");
    RequireText(f.InstAmount, "sale instalment amount");
    RequireText(f.Point, "sale points");
    RequireText(f.PointTL, "sale point value");
    RequireText(f.TPPoint, "sale TP points");
    RequireText(f.TPPointTL, "sale TP point value");
    RequireText(f.ResponseText, "sale text");
    RequireText(f.VFTAmount, "sale VFT amount");
    RequireText(f.VFTRate, "sale VFT rate");
    RequireText(f.VFTDayCount, "sale VFT day count");
    RequireText(f.flags, "sale flags");
    answer.IsApproved();
}

void ReadHostError(const ExactBytes& frame) {
    // The verdict is ignored on purpose, so that Read also meets frames that are not host error
    // answers.
    IsHostErrorAnswer(frame.Chars(), static_cast<int>(frame.Size()));
    CHostErrorMessage message;
    const Failure failure = message.Read(frame.Chars(), static_cast<int>(frame.Size()));
    Require(!failure.Failed() || failure.code == 301, "error answer failure code");
    // Runs from one below index 0 up to kHostErrorEntries itself, so the getters must return a
    // bounded text for indexes outside the table too, and also after a failed Read.
    for (int i = -1; i <= kHostErrorEntries; ++i) {
        Require(std::strlen(message.GetEntryText(i)) <= kHostErrorTextWidth, "error text");
        Require(std::strlen(message.GetEntryCode(i)) <= kHostErrorCodeWidth, "error code");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    UseTestKeys();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Selected input = Select(data, size);
    if (input.size > kAnswerBufferSize) return 0;  // no receive gives more
    const ExactBytes frame(input.data, input.size);
    // The remainder maps every byte value to a reader: 7 gives 2, the header variant. An empty
    // input has selector 0 and reaches ReadKOI with no bytes. Reordering the cases changes which
    // reader a saved input replays.
    switch (input.selector % 5) {
        case 0:
            ReadKOI(frame);
            break;
        case 1:
            ReadVFTInquiryCounted(frame);
            break;
        case 2:
            // Takes the raw input instead of the exact-size copy, because this reader needs the
            // frame inside a full answer buffer.
            ReadVFTInquiryFromHeader(input.data, input.size);
            break;
        case 3:
            ReadVFTSale(frame);
            break;
        default:
            ReadHostError(frame);
            break;
    }
    return 0;
}
