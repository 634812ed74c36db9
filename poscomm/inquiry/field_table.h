#ifndef POSCOMM_INQUIRY_FIELD_TABLE_H
#define POSCOMM_INQUIRY_FIELD_TABLE_H

// What the KOI and VFT messages add to the framing's layout tables: request
// rows that name where each field's content comes from and when it is sent,
// and a reader that takes an answer's fields from the received frame without
// ever reading past it. Their checks are CheckRule tables
// (util/check_rule.h).

#include <cstddef>
#include <string>

#include "poscomm/framing/field_layout.h"
#include "poscomm/framing/framing.h"

namespace poscomm {

// One field of an outgoing frame, in wire order: its layout, where its
// content comes from, and when it is sent (`present` null: always).
template <class Message>
struct WireField {
    FieldLayout layout;
    const char* (*text)(const Message&);
    bool (*present)(const Message&);
};

// Appends every present field of `layout` to `formatter`; 1, or 0 when the
// formatter refuses one (its failure text then says why).
template <class Message, std::size_t N>
int AddFields(CPacketFormater& formatter, const Message& message,
              const WireField<Message> (&layout)[N]) {
    for (const WireField<Message>& field : layout) {
        if (field.present != nullptr && !field.present(message)) continue;
        if (AddField(formatter, field.layout, field.text(message)) == 0) return 0;
    }
    return 1;
}

// Reads fixed-width fields of a received frame from a cursor onwards, never
// past `end` (the end of the frame's payload, or of the bytes received when
// that is sooner): a field that runs past it is cut there, one that starts
// behind it is empty.
class FieldReader {
  public:
    FieldReader(const char* frame, int end, int& cursor) : frame(frame), end(end), cursor(cursor) {}

    // Copies the field into out (width + 1 bytes) with a terminator and moves
    // the cursor on by its width; a Text field loses its blanks at both ends.
    void Read(char* out, const FieldLayout& field);
    void Read(char* out, int width);
    void Skip(int width) { cursor += width; }
    // True when the `width` characters at the cursor are `text`.
    bool At(const char* text, int width) const;

  private:
    const char* frame;
    int end;
    int& cursor;
};

// Where the payload of a received frame ends: the frame length of its header
// less ETX and LRC, bounded by the bytes actually received.
int PayloadEnd(int frameLength, int receivedCount);

}  // namespace poscomm

#endif
