#ifndef POSCOMM_FRAMING_FRAME_WRITER_H
#define POSCOMM_FRAMING_FRAME_WRITER_H

// The one writer of every request: a message is plain data and a constant
// table of MessageField rows in wire order (message_field.h); the FrameWriter
// lays the table out inside the frame of kFrameHeader (frame_header.h), in a
// buffer the caller owns, and never writes past the capacity it was given.
// Nothing is allocated.
//
//   FrameWriter writer(buffer, capacity, FrameShape::LengthFramed);
//   writer.Put(kLayout, values);
//   const int length = writer.Finish();  // 0: did not fit, buffer wiped

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

#include "poscomm/framing/field_layout.h"
#include "poscomm/framing/frame_header.h"
#include "poscomm/framing/message_field.h"

namespace poscomm {

// The row of the requests not yet written as MessageField tables: its layout, and where its text
// lives in the message's values (none for a Marker, whose text the layout gives). An optional field
// whose value is null is not sent; any other null value is the empty text.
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
    inline void Put(const FieldLayout& field, const char* text) {
        PutText(field.width, field.kind, field.overflow, field.constant, text);
    }

    // Appends every row of a table of WireField rows, taking each text from values.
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

    // Appends every row of a table that is sent, taking each value from
    // message: a Marker's text, a place's text (null: the empty text; Bytes
    // refuse it), the presence flags of Flags, a group's rows once per
    // record. The table is walked row by row, so that the compiler sees each
    // constant row.
    template <class Message, std::size_t N>
    void Put(const MessageField<Message> (&rows)[N], const std::remove_const_t<Message>& message) {
        PutRows(rows, message, std::make_index_sequence<N>());
    }
    template <class Message, std::size_t N>
    void Put(const std::array<MessageField<Message>, N>& rows,
             const std::remove_const_t<Message>& message) {
        PutRows(rows, message, std::make_index_sequence<N>());
    }

    // Closes the frame: ETX, the frame length where the shape has one, and
    // the LRC. Returns the frame's length, or 0 when it did not fit the
    // capacity or a field was refused; the buffer is then wiped, since a cut
    // message may hold card data.
    int Finish();

  private:
    template <class Table, class Fields, std::size_t... I>
    void PutRows(const Table& rows, const Fields& message, std::index_sequence<I...>) {
        (PutRow(rows[I], message), ...);
    }
    // One row, its places record characters on; only the groups leave the
    // line, so that a constant row's kind and width are seen.
    template <class Message>
    POSCOMM_ROW_STEP void PutRow(const MessageField<Message>& row,
                                 const std::remove_const_t<Message>& message, int record = 0);
    template <class Message>
    void PutGroup(const MessageField<Message>& group, const std::remove_const_t<Message>& message,
                  int record);
    // A text, or a Marker's constant when text is null, by the kind's rule.
    POSCOMM_ROW_STEP void PutText(int width, FieldKind kind, Overflow overflow,
                                  const char* constant, const char* text);
    void PutPackedBCD(int width, const char* digits);
    // The empty text, padded by the kind.
    void PutEmpty(int width, FieldKind kind);
    template <int row>
    void PutHeaderRow(const FrameHeaderFields& header) {
        PutRow(kFrameHeader[row], header);
    }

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

template <class Message>
void FrameWriter::PutRow(const MessageField<Message>& row,
                         const std::remove_const_t<Message>& message, int record) {
    if (failed || (row.when != nullptr && !row.when(message))) return;
    switch (row.kind) {
        case FieldKind::Group:
            return PutGroup(row, message, record);
        case FieldKind::Flags:
            for (int flag = 0; flag < row.width; ++flag)
                Write(flag < row.count && row.flagged[flag](message) ? "Y" : "N", 1);
            return;
        default: {
            const int width = row.WidthIn(message);
            if (row.place == nullptr)
                return PutText(width, row.kind, row.overflow, row.constant, nullptr);
            const char* text = message.*row.place;
            if (text != nullptr)
                return PutText(width, row.kind, row.overflow, nullptr, text + record);
            // null: the empty text; Bytes refuse it
            if (row.kind == FieldKind::Bytes)
                return PutText(width, row.kind, row.overflow, nullptr, nullptr);
            return PutEmpty(width, row.kind);
        }
    }
}

template <class Message>
void FrameWriter::PutGroup(const MessageField<Message>& group,
                           const std::remove_const_t<Message>& message, int record) {
    const int records = group.repeat == nullptr ? 1 : group.repeat(message);
    for (int r = 0; r < records; ++r)
        for (int i = 0; i < group.count; ++i)
            PutRow(group.rows[i], message, record + r * group.stride);
}

void FrameWriter::PutText(int width, FieldKind kind, Overflow overflow, const char* constant,
                          const char* text) {
    if (failed) return;
    if (text == nullptr) text = constant;
    if (kind == FieldKind::Bytes) {
        if (text == nullptr) {
            failed = true;
            return;
        }
        return Write(text, width);
    }
    if (text == nullptr) text = "";
    if (kind == FieldKind::PackedBCD) return PutPackedBCD(width, text);
    // The text's length, reading no more than one character past the width.
    const void* end = std::memchr(text, '\0', static_cast<std::size_t>(width) + 1);
    int count = end == nullptr ? width + 1 : static_cast<int>(static_cast<const char*>(end) - text);
    if (count > width) {
        switch (overflow) {
            case Overflow::Refused:
                failed = true;
                return;
            case Overflow::Cut:
                count = width;
                break;
            case Overflow::Whole:
                count += static_cast<int>(std::strlen(text + count));
                break;
        }
    }
    const int padding = width > count ? width - count : 0;
    if (kind == FieldKind::Number) Fill('0', padding);
    if (kind == FieldKind::RightAlignedText) Fill(' ', padding);
    Write(text, count);
    if (kind == FieldKind::Text || kind == FieldKind::Marker || kind == FieldKind::Flags)
        Fill(' ', padding);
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
