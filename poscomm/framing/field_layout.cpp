// One writer and one reader for every fixed-width layout table.
#include "poscomm/framing/field_layout.h"

#include <cstring>

#include "poscomm/util/util.h"

namespace poscomm {

// Pads one value to its layout's width in a stack copy and appends that to the packet, passing on
// AddData's 1 or 0; Bytes skip the copy, so value must hold width bytes.
int AddField(CPacketFormater& packet, const FieldLayout& field, const char* value) {
    if (field.kind == FieldKind::Bytes) return packet.AddData(value, field.width);
    char text[kPacketCapacity + 1];
    // A width outside 0 to kPacketCapacity would overrun text; this empty AddData call sets
    // errorText and returns 0.
    if (field.width < 0 || field.width > kPacketCapacity) return packet.AddData(nullptr, 0);
    CopyBounded(text, value, static_cast<size_t>(field.width));
    const size_t width = static_cast<size_t>(field.width);
    if (field.kind == FieldKind::Number) {
        PadLeft(text, width, '0');
    } else if (field.kind == FieldKind::RightAlignedText) {
        PadLeft(text, width, ' ');
    } else {
        PadRight(text, width, ' ');
    }
    const int added = packet.AddData(text, field.width);
    SecureWipe(text, width);  // fields may carry card data
    return added;
}

}  // namespace poscomm
