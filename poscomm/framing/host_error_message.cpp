// The host error answer as the library reads it.
#include "poscomm/framing/host_error_message.h"

#include <cstring>

#include "poscomm/framing/field_layout.h"
#include "poscomm/util/util.h"

namespace poscomm {
namespace {

// Payload after the frame header (STX, "SS", the frame length); then one
// entry per "Y" flag in flag order, then ETX and LRC.
constexpr FieldLayout kErrorAnswer[] = {
    {"tag", 6, FieldKind::Marker},    // "TVXERR"
    {"flags", 8, FieldKind::Marker},  // entries 1 to 4; 5 to 8 unused
};
constexpr FieldLayout kErrorEntry[] = {
    {"code", kHostErrorCodeWidth, FieldKind::Text},
    {"text", kHostErrorTextWidth, FieldKind::Text},
};
constexpr int kFlagsOffset = FieldOffset(kErrorAnswer, 1, kFramePayloadOffset);
constexpr int kFirstEntryOffset = FieldOffset(kErrorAnswer, 2, kFramePayloadOffset);
constexpr int kEntryWidth = LayoutWidth(kErrorEntry);
static_assert(kFlagsOffset == 13 && kFirstEntryOffset == 21 && kEntryWidth == 124,
              "error answer layout");

constexpr char kTag[] = "TVXERR";
constexpr char kNoFlags[] = "NNNNNNNN";

bool ValidIndex(int index) {
    return index >= 0 && index < kHostErrorEntries;
}

}  // namespace

bool IsHostErrorAnswer(const char* frame, int count) {
    if (frame == nullptr || count < kFlagsOffset) return false;
    return std::memcmp(frame + kFrameHeader[0].width, "SS", 2) == 0 &&
           std::memcmp(frame + kFramePayloadOffset, kTag, sizeof kTag - 1) == 0;
}

CHostErrorMessage::CHostErrorMessage() : texts{}, codes{}, flags{} {
    ClearEntries();
}

CHostErrorMessage::CHostErrorMessage(const char* bytes, int count) : texts{}, codes{}, flags{} {
    ClearEntries();
    SetReceived(bytes, count);
    if (CHostErrorMessage::Parse() == 0) throw CTARVIXRespException(301, GetErrorText());
}

CHostErrorMessage::~CHostErrorMessage() = default;

void CHostErrorMessage::ClearEntries() {
    std::memset(texts, 0, sizeof texts);
    std::memset(codes, 0, sizeof codes);
    std::memcpy(flags, kNoFlags, sizeof flags);
}

int CHostErrorMessage::Parse() {
    ClearEntries();
    cursor = kFrameLengthOffset;
    if (!ParseMessageLength()) return 0;
    // The tag is the caller's test; it is skipped here.
    cursor += kErrorAnswer[0].width;
    ReadField(received, cursor, kErrorAnswer[1], flags);
    cursor += kErrorAnswer[1].width;
    // At most four entries after the header stay well inside the packet.
    for (int i = 0; i < kHostErrorEntries; ++i) {
        if (flags[i] != 'Y') continue;
        ReadField(received, cursor, kErrorEntry[0], codes[i]);
        ReadField(received, cursor + kErrorEntry[0].width, kErrorEntry[1], texts[i]);
        cursor += kEntryWidth;
    }
    return 1;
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
