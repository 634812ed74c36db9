#ifndef POSCOMM_FRAMING_FIELD_LAYOUT_H
#define POSCOMM_FRAMING_FIELD_LAYOUT_H

// Fixed-width wire layouts as data: a message's fields are a constant table of
// {name, width, kind} in wire order, written by AddField and read by
// AnswerReader (answer_reader.h), so that a layout is checked by reading one
// table.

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

struct FieldLayout {
    const char* name;
    int width;
    FieldKind kind;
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

// The start of every "SS" frame; the payload follows it.
constexpr FieldLayout kFrameHeader[] = {
    {"stx", 1, FieldKind::Bytes},
    {"tag", 2, FieldKind::Marker},          // "SS"
    {"frameLength", 4, FieldKind::Number},  // STX to LRC inclusive
};
constexpr int kFrameLengthOffset = FieldOffset(kFrameHeader, 2);
constexpr int kFrameLengthWidth = kFrameHeader[2].width;
constexpr int kFramePayloadOffset = LayoutWidth(kFrameHeader);
static_assert(kFrameLengthOffset == 3 && kFramePayloadOffset == 7, "frame header");

static_assert(kFrameLengthOffset == kLengthFieldOffset && kFrameLengthWidth == kLengthFieldWidth,
              "the length field that ReadFrameLength (util/frame_length.h) reads");

// Appends value as the field: Marker, Text and Number texts are cut to the
// width and padded by their kind; Bytes copies width bytes from value. A null
// value is the empty text. Returns AddData's 1 or 0.
int AddField(CPacketFormater& packet, const FieldLayout& field, const char* value);

}  // namespace poscomm

#endif
