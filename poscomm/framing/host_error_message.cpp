// The host error answer as the library reads it.
#include "poscomm/framing/host_error_message.h"

#include <cstring>

#include "poscomm/api/poscomm.h"
#include "poscomm/framing/answer_reader.h"
#include "poscomm/framing/frame_header.h"
#include "poscomm/util/util.h"

namespace poscomm {
namespace {

// Where the flags and each entry's code and text go.
struct ErrorAnswer {
    char* flags;
    char* code1;
    char* text1;
    char* code2;
    char* text2;
    char* code3;
    char* text3;
    char* code4;
    char* text4;
};
using F = MessageField<ErrorAnswer>;
using E = ErrorAnswer;

template <char* E::*code, char* E::*text>
constexpr F kEntry[] = {
    F::Text("code", kHostErrorCodeWidth, code),
    F::Text("text", kHostErrorTextWidth, text),
};

template <int flag>
constexpr bool Flagged(const ErrorAnswer& answer) {
    return answer.flags[flag] == 'Y';
}

// Behind the frame header (STX, "SS", the frame length); each entry present
// when its flag is "Y" (flags 5 to 8 are unused), read trimmed; then ETX and
// LRC.
constexpr F kErrorAnswer[] = {
    F::Marker("tag", "TVXERR"),                                     //  7: the caller's test
    F::Flags("flags", 8, &E::flags),                                // 13
    F::Group("entry 1", kEntry<&E::code1, &E::text1>, Flagged<0>),  // 21
    F::Group("entry 2", kEntry<&E::code2, &E::text2>, Flagged<1>),
    F::Group("entry 3", kEntry<&E::code3, &E::text3>, Flagged<2>),
    F::Group("entry 4", kEntry<&E::code4, &E::text4>, Flagged<3>),
};
static_assert(FieldOffset(kErrorAnswer, 1, kFramePayloadOffset) == 13 &&
                  FieldOffset(kErrorAnswer, 2, kFramePayloadOffset) == 21 &&
                  kErrorAnswer[2].width == 124,
              "error answer layout");

constexpr char kNoFlags[] = "NNNNNNNN";

bool ValidIndex(int index) {
    return index >= 0 && index < kHostErrorEntries;
}

}  // namespace

bool IsHostErrorAnswer(const char* frame, int count) {
    const F& tag = kErrorAnswer[0];
    return frame != nullptr && HasLengthTag(frame, count) &&
           AnswerReader(frame, count).Holds(kFramePayloadOffset, tag.constant, tag.width);
}

CHostErrorMessage::CHostErrorMessage() : texts{}, codes{}, flags{} {
    ClearEntries();
}

Failure CHostErrorMessage::Read(const char* bytes, int count) {
    ClearEntries();
    AnswerReader reader(bytes, count < kPacketCapacity ? count : kPacketCapacity);
    int frameLength = 0;
    if (!reader.ReadFrameLength(frameLength)) return {QEL_RESULT_ANSWER_NOT_PARSED, ""};
    // The entries are read up to the bytes received (a text ends at the
    // frame's ETX).
    reader.MoveTo(kFramePayloadOffset);
    const ErrorAnswer answer{flags,    codes[0], texts[0], codes[1], texts[1],
                             codes[2], texts[2], codes[3], texts[3]};
    ReadMessage(reader, kErrorAnswer, answer);
    return {};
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
