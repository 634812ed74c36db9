// The host error answer as the library reads it.
#include "poscomm/framing/host_error_message.h"

#include <cstring>

#include "poscomm/api/poscomm.h"
#include "poscomm/framing/answer_reader.h"
#include "poscomm/util/frame_length.h"
#include "poscomm/util/util.h"

namespace poscomm {
namespace {

// Where one entry's code and text go.
struct EntryOutputs {
    char* code;
    char* text;
};

// clang-format off
// Payload after the frame header (STX, "SS", the frame length):
constexpr AnswerField<char[9]> kErrorAnswer[] = {
    {{"tag", 6, FieldKind::Marker, "TVXERR"}, nullptr},                   //  7
    {{"flags", 8, FieldKind::Marker}, [](char (&flags)[9]) -> char* { return flags; }},  // 13
};
// then one entry per "Y" flag in flag order (entries 1 to 4; flags 5 to 8
// are unused), each read trimmed, from 21; then ETX and LRC:
constexpr AnswerField<EntryOutputs> kErrorEntry[] = {
    {{"code", kHostErrorCodeWidth, FieldKind::Text}, [](EntryOutputs& e) { return e.code; }},
    {{"text", kHostErrorTextWidth, FieldKind::Text}, [](EntryOutputs& e) { return e.text; }},
};
// clang-format on
constexpr int kFlagsOffset = FieldOffset(kErrorAnswer, 1, kFramePayloadOffset);
constexpr int kFirstEntryOffset = FieldOffset(kErrorAnswer, 2, kFramePayloadOffset);
constexpr int kEntryWidth = LayoutWidth(kErrorEntry);
static_assert(kFlagsOffset == 13 && kFirstEntryOffset == 21 && kEntryWidth == 124,
              "error answer layout");

constexpr char kNoFlags[] = "NNNNNNNN";

bool ValidIndex(int index) {
    return index >= 0 && index < kHostErrorEntries;
}

}  // namespace

bool IsHostErrorAnswer(const char* frame, int count) {
    const FieldLayout& tag = kErrorAnswer[0].field;
    return frame != nullptr && HasLengthTag(frame, count) &&
           AnswerReader(frame, count).Holds(kFramePayloadOffset, tag.constant, tag.width);
}

CHostErrorMessage::CHostErrorMessage() : texts{}, codes{}, flags{} {
    ClearEntries();
}

CHostErrorMessage::CHostErrorMessage(const char* bytes, int count) : texts{}, codes{}, flags{} {
    ClearEntries();
    AnswerReader reader(bytes, count < kPacketCapacity ? count : kPacketCapacity);
    int frameLength = 0;
    if (!reader.ReadFrameLength(frameLength))
        throw CTARVIXRespException(QEL_RESULT_ANSWER_NOT_PARSED, "");
    // The tag is the caller's test; it is passed over here. The entries are
    // read up to the bytes received (a text ends at the frame's ETX).
    reader.MoveTo(kFramePayloadOffset);
    ReadFields(reader, kErrorAnswer, flags);
    for (int i = 0; i < kHostErrorEntries; ++i) {
        if (flags[i] != 'Y') continue;
        EntryOutputs entry{codes[i], texts[i]};
        ReadFields(reader, kErrorEntry, entry);
    }
}

// The texts are the host's word on a card payment.
CHostErrorMessage::~CHostErrorMessage() {
    SecureWipe(texts, sizeof texts);
    SecureWipe(codes, sizeof codes);
}

void CHostErrorMessage::ClearEntries() {
    std::memset(texts, 0, sizeof texts);
    std::memset(codes, 0, sizeof codes);
    std::memcpy(flags, kNoFlags, sizeof flags);
}

const char* CHostErrorMessage::GetEntryCode(int index) const {
    return ValidIndex(index) ? codes[index] : "";
}

const char* CHostErrorMessage::GetEntryText(int index) const {
    return ValidIndex(index) ? texts[index] : "";
}

bool CHostErrorMessage::IsEntryPresent(int index) const {
    return ValidIndex(index) && flags[index] == 'Y';
}

}  // namespace poscomm
