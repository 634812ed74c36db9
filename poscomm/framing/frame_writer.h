#ifndef POSCOMM_FRAMING_FRAME_WRITER_H
#define POSCOMM_FRAMING_FRAME_WRITER_H

// The one writer of every request: a message is plain data and a constant
// table of WireField rows in wire order; the FrameWriter lays the table out
// inside the frame of kFrameHeader, in a buffer the caller owns, and never
// writes past the capacity it was given. Nothing is allocated.
//
//   FrameWriter writer(buffer, capacity, FrameShape::LengthFramed);
//   writer.Put(kLayout, values);
//   const int length = writer.Finish();  // 0: did not fit, buffer wiped

#include <cstddef>
#include <cstring>

#include "poscomm/framing/field_layout.h"

namespace poscomm {

// One field of a request, in wire order: its layout, and where its text lives
// in the message's values (none for a Marker, whose text the layout gives).
// An optional field whose value is null is not sent; any other null value is
// the empty text.
template <class Values>
struct WireField {
    using Value = const char* Values::*;

    FieldLayout layout;
    Value value = nullptr;
    bool optional = false;

    // A constant text, as wide as the text.
    static constexpr WireField Marker(const char* name, const char* text) {
        return {{name, TextWidth(text), FieldKind::Marker, text}};
    }
    // Blank-padded on the right.
    static constexpr WireField Text(const char* name, int width, Value value) {
        return {{name, width, FieldKind::Text}, value};
    }
    // Zero-padded on the left.
    static constexpr WireField Number(const char* name, int width, Value value) {
        return {{name, width, FieldKind::Number}, value};
    }
    // Written with its own length.
    static constexpr WireField Variable(const char* name, Value value) {
        return {{name, 0, FieldKind::Text, nullptr, Overflow::Whole}, value};
    }

  private:
    static constexpr int TextWidth(const char* text) {
        int n = 0;
        while (text[n] != '\0') ++n;
        return n;
    }
};

// Row modifiers: sent only when its value is not null; and the rules for a
// longer text on the rows where one reaches the writer.
template <class Values>
constexpr WireField<Values> Optional(WireField<Values> field) {
    field.optional = true;
    return field;
}
template <class Values>
constexpr WireField<Values> CutToWidth(WireField<Values> field) {
    field.layout.overflow = Overflow::Cut;
    return field;
}
template <class Values>
constexpr WireField<Values> WrittenWhole(WireField<Values> field) {
    field.layout.overflow = Overflow::Whole;
    return field;
}

// Total width of a table of fixed-width rows.
template <class Values, std::size_t N>
constexpr int LayoutWidth(const WireField<Values> (&fields)[N]) {
    int width = 0;
    for (const WireField<Values>& field : fields) width += field.layout.width;
    return width;
}

// Which rows of kFrameHeader a frame has: the card requests have no tag and
// no length, every other message has both.
enum class FrameShape {
    Bare,          // STX, fields, ETX, LRC
    LengthFramed,  // STX, "SS", four-digit frame length, fields, ETX, LRC
};

class FrameWriter {
  public:
    // Zeroes the buffer's first `capacity` bytes and writes the frame's start.
    FrameWriter(unsigned char* buffer, int capacity, FrameShape shape);
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    // Appends a field: a Marker's own text when text is null, else text
    // (null: the empty text), padded by the kind to the width; a longer text
    // by the field's overflow rule. Bytes copies width bytes (null is refused).
    // Once a field does not fit or is refused, nothing more is written.
    inline void Put(const FieldLayout& field, const char* text);

    // Appends every row of a table, taking each text from values.
    template <class Values>
    void Put(const WireField<Values>* fields, std::size_t count, const Values& values) {
        for (std::size_t i = 0; i < count; ++i) {
            const WireField<Values>& field = fields[i];
            const char* text = field.value == nullptr ? nullptr : values.*field.value;
            if (text == nullptr && field.optional) continue;
            if (text == nullptr && field.value != nullptr) text = "";
            Put(field.layout, text);
        }
    }
    template <class Values, std::size_t N>
    void Put(const WireField<Values> (&fields)[N], const Values& values) {
        Put(fields, N, values);
    }

    // Closes the frame: ETX, the frame length where the shape has one, and
    // the LRC. Returns the frame's length, or 0 when it did not fit the
    // capacity or a field was refused; the buffer is then wiped, since a cut
    // message may hold card data.
    int Finish();

  private:
    inline bool Room(int count);
    inline void Write(const char* bytes, int count);
    inline void Fill(char fill, int count);

    unsigned char* buffer;
    int capacity;
    FrameShape shape;
    int length = 0;
    bool failed = false;
};

// The writer's steps are inline: a request's table is walked once per call,
// on the path of every transaction.

void FrameWriter::Put(const FieldLayout& field, const char* text) {
    if (failed) return;
    if (text == nullptr) text = field.constant;
    if (field.kind == FieldKind::Bytes) {
        if (text == nullptr) {
            failed = true;
            return;
        }
        return Write(text, field.width);
    }
    if (text == nullptr) text = "";
    // The text's length, reading no more than one character past the width.
    const void* end = std::memchr(text, '\0', static_cast<std::size_t>(field.width) + 1);
    int count =
        end == nullptr ? field.width + 1 : static_cast<int>(static_cast<const char*>(end) - text);
    if (count > field.width) {
        switch (field.overflow) {
            case Overflow::Refused:
                failed = true;
                return;
            case Overflow::Cut:
                count = field.width;
                break;
            case Overflow::Whole:
                count += static_cast<int>(std::strlen(text + count));
                break;
        }
    }
    const int padding = field.width > count ? field.width - count : 0;
    if (field.kind == FieldKind::Number) Fill('0', padding);
    if (field.kind == FieldKind::RightAlignedText) Fill(' ', padding);
    Write(text, count);
    if (field.kind == FieldKind::Text || field.kind == FieldKind::Marker) Fill(' ', padding);
}

// Room for count more bytes; the LRC's byte stays free until Finish.
bool FrameWriter::Room(int count) {
    const int lrc = kFrameHeader[kFrameLrcRow].width;
    if (failed || count < 0 || count > capacity - lrc - length) failed = true;
    return !failed;
}

void FrameWriter::Write(const char* bytes, int count) {
    if (count == 0 || !Room(count)) return;
    std::memcpy(buffer + length, bytes, static_cast<std::size_t>(count));
    length += count;
}

void FrameWriter::Fill(char fill, int count) {
    if (count == 0 || !Room(count)) return;
    std::memset(buffer + length, fill, static_cast<std::size_t>(count));
    length += count;
}

}  // namespace poscomm

#endif
