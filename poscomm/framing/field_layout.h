#ifndef POSCOMM_FRAMING_FIELD_LAYOUT_H
#define POSCOMM_FRAMING_FIELD_LAYOUT_H

// The row of the tables not yet written as MessageField tables
// (message_field.h): {name, width, kind} in wire order.

#include <cstddef>

#include "poscomm/framing/frame_header.h"
#include "poscomm/framing/framing.h"
#include "poscomm/framing/message_field.h"

namespace poscomm {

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

}  // namespace poscomm

#endif
