// The shared pieces of the KOI and VFT message tables.
#include "poscomm/inquiry/field_table.h"

#include <cstring>

#include "poscomm/util/util.h"

namespace poscomm {

// out needs width + 1 bytes. With cursor 10, end 13 and width 5, three bytes are copied and the
// cursor still moves to 15, so later fields keep their offsets and read as empty.
void FieldReader::Read(char* out, int width) {
    int count = 0;
    if (cursor < end) count = end - cursor < width ? end - cursor : width;
    if (count > 0) std::memcpy(out, frame + cursor, static_cast<std::size_t>(count));
    out[count] = '\0';
    EndAtFrameEnd(out);
    cursor += width;
}

void FieldReader::Read(char* out, const FieldLayout& field) {
    Read(out, field.width);
    if (field.kind == FieldKind::Text) TrimBlanks(out);
}

bool FieldReader::At(const char* text, int width) const {
    return cursor + width <= end &&
           std::memcmp(frame + cursor, text, static_cast<std::size_t>(width)) == 0;
}

// A frame length of 51 gives 49, or 40 when only 40 bytes arrived; a length below 2 gives 0.
int PayloadEnd(int frameLength, int receivedCount) {
    const int payloadEnd = frameLength - 2;  // ETX and LRC close the frame
    const int end = payloadEnd < receivedCount ? payloadEnd : receivedCount;
    return end < 0 ? 0 : end;
}

}  // namespace poscomm
