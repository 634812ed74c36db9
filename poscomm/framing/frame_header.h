#ifndef POSCOMM_FRAMING_FRAME_HEADER_H
#define POSCOMM_FRAMING_FRAME_HEADER_H

// Every host frame, around the message's own rows: STX, the tag "SS", a
// four-digit length counting the whole frame from STX to LRC, the payload,
// ETX and the LRC (the exclusive-or of every byte after STX through ETX).
// The card requests leave out the tag and the length; every other frame has
// them. The length field is read here for every layer: the connection reads
// it to know how much to wait for, the framing and the answers to know where
// the frame ends.

#include "poscomm/framing/message_field.h"

namespace poscomm {

// Where the header's one value, the frame length's digits, lives.
struct FrameHeaderFields {
    char* frameLength;
};

constexpr MessageField<FrameHeaderFields> kFrameHeader[] = {
    MessageField<FrameHeaderFields>::Marker("stx", "\x02"),
    MessageField<FrameHeaderFields>::Marker("tag", "SS"),
    MessageField<FrameHeaderFields>::Number("frameLength", 4, &FrameHeaderFields::frameLength),
    MessageField<FrameHeaderFields>::Skipped("payload", 0),  // the message's table
    MessageField<FrameHeaderFields>::Marker("etx", "\x03"),
    MessageField<FrameHeaderFields>::Skipped("lrc", 1),
};
constexpr int kFrameStxRow = 0;
constexpr int kFrameTagRow = 1;
constexpr int kFrameLengthRow = 2;
constexpr int kFramePayloadRow = 3;
constexpr int kFrameEtxRow = 4;
constexpr int kFrameLrcRow = 5;
constexpr int kFrameTagOffset = FieldOffset(kFrameHeader, kFrameTagRow);
constexpr int kFrameLengthOffset = FieldOffset(kFrameHeader, kFrameLengthRow);
constexpr int kFrameLengthWidth = kFrameHeader[kFrameLengthRow].width;
constexpr int kFramePayloadOffset = FieldOffset(kFrameHeader, kFramePayloadRow);
// STX, ETX and LRC, which every frame has, and the tag and length of the
// length-framed ones.
constexpr int kFrameOverhead = LayoutWidth(kFrameHeader);
static_assert(kFrameTagOffset == 1 && kFrameLengthOffset == 3 && kFramePayloadOffset == 7 &&
                  kFrameOverhead == 9,
              "frame header");

// True when the count bytes of frame hold the tag "SS" behind STX.
bool HasLengthTag(const char* frame, int count);

// True, with the field's value in length, when the four bytes of the length
// field are all digits; false (length untouched) otherwise, a zero byte
// among them included. The caller makes sure frame holds
// kFramePayloadOffset bytes.
bool ReadFrameLength(const char* frame, int& length);

}  // namespace poscomm

#endif
