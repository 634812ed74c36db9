#ifndef POSCOMM_FRAMING_FIELD_LAYOUT_H
#define POSCOMM_FRAMING_FIELD_LAYOUT_H

// Fixed-width wire layouts as data: a message's fields are a constant table of
// {name, width, kind} in wire order, written by the FrameWriter
// (frame_writer.h) and read by AnswerReader (answer_reader.h), so that a
// layout is checked by reading one table.

#include <cstddef>

#include "poscomm/framing/framing.h"
#include "poscomm/util/frame_length.h"

namespace poscomm {

enum class FieldKind {
    Marker,            // a constant text, written as given
    Text,              // space-padded on the right; read back without blanks at both ends
    Number,            // zero-padded on the left
    RightAlignedText,  // space-padded on the left; read back without blanks at both ends
    Bytes,             // copied as they are, zero bytes included
};

// What the writer does with a text longer than its field. The checks before
// the layout refuse such texts, so a table names another rule only on the
// rows where a longer text does reach the writer.
enum class Overflow {
    Refused,  // the message is not laid out (its buffer is wiped)
    Cut,      // cut to the width
    Whole,    // written whole; the fields behind it move on
};

struct FieldLayout {
    const char* name;
    int width;
    FieldKind kind;
    const char* constant = nullptr;  // a Marker's text, when the table gives it
    Overflow overflow = Overflow::Refused;
};

// Offset of field index within a table whose first field starts at start.
template <size_t N>
constexpr int FieldOffset(const FieldLayout (&fields)[N], size_t index, int start = 0) {
    int offset = start;
    for (size_t i = 0; i < index && i < N; ++i) offset += fields[i].width;
    return offset;
}

// Total width of a table.
template <size_t N>
constexpr int LayoutWidth(const FieldLayout (&fields)[N]) {
    return FieldOffset(fields, N);
}

// Every host frame, around the message's own fields (the payload, here of
// width 0). The card requests leave out the tag and the length; every other
// frame has them. The LRC is the exclusive-or of every byte after STX through
// ETX.
constexpr FieldLayout kFrameHeader[] = {
    {"stx", 1, FieldKind::Marker, "\x02"}, {"tag", 2, FieldKind::Marker, "SS"},
    {"frameLength", 4, FieldKind::Number},  // STX to LRC inclusive
    {"payload", 0, FieldKind::Bytes},       // the message's table
    {"etx", 1, FieldKind::Marker, "\x03"}, {"lrc", 1, FieldKind::Bytes},
};
constexpr int kFrameStxRow = 0;
constexpr int kFrameTagRow = 1;
constexpr int kFrameLengthRow = 2;
constexpr int kFramePayloadRow = 3;
constexpr int kFrameEtxRow = 4;
constexpr int kFrameLrcRow = 5;
constexpr int kFrameLengthOffset = FieldOffset(kFrameHeader, kFrameLengthRow);
constexpr int kFrameLengthWidth = kFrameHeader[kFrameLengthRow].width;
constexpr int kFramePayloadOffset = FieldOffset(kFrameHeader, kFramePayloadRow);
// STX, ETX and LRC, which every frame has, and the tag and length of the
// length-framed ones.
constexpr int kFrameOverhead = LayoutWidth(kFrameHeader);
static_assert(kFrameLengthOffset == 3 && kFramePayloadOffset == 7 && kFrameOverhead == 9,
              "frame header");

static_assert(kFrameLengthOffset == kLengthFieldOffset && kFrameLengthWidth == kLengthFieldWidth,
              "the length field that ReadFrameLength (util/frame_length.h) reads");

}  // namespace poscomm

#endif
