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

#include "poscomm/framing/frame_header.h"
#include "poscomm/framing/message_field.h"

namespace poscomm {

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
    // One row, its places record characters on (in the record's buffer, for
    // a listed group's rows); only the groups leave the line, so that a
    // constant row's kind and width are seen.
    template <class Message>
    POSCOMM_ROW_STEP void PutRow(const MessageField<Message>& row,
                                 const std::remove_const_t<Message>& message, int record = 0,
                                 const char* listed = nullptr);
    template <class Message>
    void PutGroup(const MessageField<Message>& group, const std::remove_const_t<Message>& message,
                  int record, const char* listed);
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
                         const std::remove_const_t<Message>& message, int record,
                         const char* listed) {
    if (failed || (row.when != nullptr && !row.when(message))) return;
    switch (row.kind) {
        case FieldKind::Group:
            return PutGroup(row, message, record, listed);
        case FieldKind::Flags:
            for (int flag = 0; flag < row.width; ++flag)
                Write(flag < row.count && row.flagged[flag](message) ? "Y" : "N", 1);
            return;
        default: {
            const int width = row.WidthIn(message);
            const char* text = nullptr;
            if (row.place != nullptr) {
                text = message.*row.place;
                if (text != nullptr) text += record;
            } else if (row.at >= 0) {
                text = listed == nullptr ? nullptr : listed + row.at;
            } else {
                return PutText(width, row.kind, row.overflow, row.constant, nullptr);
            }
            if (text != nullptr) return PutText(width, row.kind, row.overflow, nullptr, text);
            // null: the empty text; Bytes refuse it
            if (row.kind == FieldKind::Bytes)
                return PutText(width, row.kind, row.overflow, nullptr, nullptr);
            return PutEmpty(width, row.kind);
        }
    }
}

template <class Message>
void FrameWriter::PutGroup(const MessageField<Message>& group,
                           const std::remove_const_t<Message>& message, int record,
                           const char* listed) {
    const int records = group.repeat == nullptr ? 1 : group.repeat(message);
    for (int r = 0; r < records; ++r) {
        const char* in = group.places == nullptr ? listed : (message.*group.places)[r];
        for (int i = 0; i < group.count; ++i)
            PutRow(group.rows[i], message, record + r * group.stride, in);
    }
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
