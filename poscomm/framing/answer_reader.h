#ifndef POSCOMM_FRAMING_ANSWER_READER_H
#define POSCOMM_FRAMING_ANSWER_READER_H

// The one reader of the host's answers. An answer is read in place, from the
// buffer it was received into, and never past its end: the bytes received, or
// the end of the frame's payload once that is known, whichever is sooner. A
// field that runs past the end is cut there; one that lies behind it reads as
// zero bytes, so a short answer leaves its outputs empty.
//
// An answer's layout is a table of MessageField rows in wire order
// (message_field.h), walked by ReadMessage from the reader's position: each
// row present is read into the buffer its place points at.
//
//   struct Outputs { char* authcode; char* flags; char* extReply; };
//   const Outputs outputs{out.Authcode, flags, out.extReply};
//   ReadMessage(reader, kAnswer, outputs, Blanks::Kept);

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

#include "poscomm/framing/frame_header.h"
#include "poscomm/framing/message_field.h"
#include "poscomm/util/util.h"
#include "poscomm/util/wire_sizes.h"

namespace poscomm {

// How a field of kind Text or RightAlignedText comes out: without blanks at
// both ends, or as the host sent it.
enum class Blanks { Trimmed, Kept };

class AnswerReader {
  public:
    // Reads bytes[0] to bytes[end - 1]; a null answer holds nothing.
    AnswerReader(const char* bytes, int end);

    // A card or point answer: it ends at the frame's first ETX behind STX
    // (the ETX, the LRC and the zero bytes of the cipher frame behind them
    // are part of no field), or at count when there is none.
    static AnswerReader ToFirstETX(const char* bytes, int count);

    int End() const { return end; }
    int Position() const { return position; }
    void MoveTo(int offset) { position = offset; }
    void Skip(int width) { position += width; }

    // The byte at offset; 0 behind the end.
    unsigned char At(int offset) const;
    // True when the width characters at offset lie inside the answer and are text.
    bool Holds(int offset, const char* text, int width) const;
    // True when text occurs at or after offset, before the first zero byte.
    bool Contains(int offset, const char* text) const;

    // Copies the field at offset into out (width + 1 bytes): what the answer
    // holds of it, a text ended at an ETX (Bytes are binary and never end
    // there), zeros behind. Nothing for a null out.
    inline void Read(int offset, int width, FieldKind kind, char* out,
                     Blanks blanks = Blanks::Trimmed) const;
    // A packed BCD field at the position, as 2 * width hex digits in out
    // (2 * width + 1 bytes); the position moves on by the width.
    void ReadPackedBCD(int width, char* out);
    // The presence flags at the position (at most kMostFlags), kept for the
    // flagged rows behind them and copied into out when it is not null;
    // the position moves on by the width.
    inline void ReadFlags(int width, char* out);
    // True when the flags read last have a "Y" at flag.
    bool Flagged(int flag) const { return flag >= 0 && flag < kMostFlags && flags[flag] == 'Y'; }

    static constexpr int kMostFlags = 8;

    // The frame's "SS" length field, as ReadFrameLength reads it; a field
    // that lies behind the end reads as zero bytes.
    bool ReadFrameLength(int& length) const;
    // From now on reading ends before the ETX and LRC of a frame of
    // frameLength bytes, or where it ended when that is sooner.
    void EndAtPayload(int frameLength);

  private:
    const char* bytes;
    int end;
    int position = 0;
    bool mayHoldETX = true;  // false when the end is the frame's first ETX
    char flags[kMostFlags + 1] = {};
};

// The readers of single fields are inline: an answer's table is walked
// field by field on every transaction.
inline unsigned char AnswerReader::At(int offset) const {
    return offset >= 0 && offset < end ? static_cast<unsigned char>(bytes[offset]) : 0;
}

inline bool AnswerReader::Holds(int offset, const char* text, int width) const {
    return offset >= 0 && width >= 0 && offset <= end - width &&
           std::memcmp(bytes + offset, text, static_cast<std::size_t>(width)) == 0;
}

inline void AnswerReader::Read(int offset, int fieldWidth, FieldKind kind, char* out,
                               Blanks blanks) const {
    if (out == nullptr) return;
    const int width = fieldWidth > 0 ? fieldWidth : 0;
    int count = 0;
    if (offset >= 0 && offset < end) count = end - offset < width ? end - offset : width;
    if (count > 0) std::memcpy(out, bytes + offset, static_cast<std::size_t>(count));
    if (count == width) {
        out[width] = '\0';  // the common case: a whole field and its terminator
    } else {
        std::memset(out + count, 0, static_cast<std::size_t>(width - count) + 1);
    }
    // A text ends at the frame's ETX (the first one before a zero byte); a
    // card answer holds none, as it ends at its first. Bytes are binary and
    // never end there: packed BCD "03" is the byte 0x03.
    if (mayHoldETX && kind != FieldKind::Bytes) {
        if (char* etx =
                static_cast<char*>(std::memchr(out, kETX, static_cast<std::size_t>(count)))) {
            if (std::memchr(out, 0, static_cast<std::size_t>(etx - out)) == nullptr) *etx = '\0';
        }
    }
    if (blanks == Blanks::Trimmed &&
        (kind == FieldKind::Text || kind == FieldKind::RightAlignedText)) {
        TrimBlanks(out);
    }
}

// One row of a table: when it is present, its field into the buffer its
// place points at (record characters on, for a group's later records), or
// passed over; a group's rows once per record. A row that is not present
// takes no bytes.
inline void AnswerReader::ReadFlags(int width, char* out) {
    const int kept = width < kMostFlags ? width : kMostFlags;
    Read(position, kept, FieldKind::Flags, flags, Blanks::Kept);
    if (out != nullptr) Read(position, width, FieldKind::Flags, out, Blanks::Kept);
    position += width;
}

template <class Message>
void ReadGroup(AnswerReader& reader, const MessageField<Message>& group, const Message& message,
               Blanks blanks, int record, char* listed);

// One row of a table, when the answer holds it: a flagged row when its flag
// is "Y", any other when its condition holds on what has been read. Its
// field goes into the buffer its place points at (record characters on, for
// a group's later records; in the record's buffer, for a listed group's
// rows), or is passed over; a group's rows are read once per record. A row
// the answer does not hold takes no bytes. Only the groups leave the line, so
// that a constant row's kind and width are seen.
template <class Message>
POSCOMM_ROW_STEP void ReadRow(AnswerReader& reader, const MessageField<Message>& row,
                              const Message& message, Blanks blanks, int record = 0,
                              char* listed = nullptr) {
    if (row.flag >= 0 ? !reader.Flagged(row.flag) : row.when != nullptr && !row.when(message))
        return;
    char* out = row.place == nullptr ? nullptr : message.*row.place;
    if (out != nullptr) {
        out += record;
    } else if (row.at >= 0 && listed != nullptr) {
        out = listed + row.at;
    }
    switch (row.kind) {
        case FieldKind::Group:
            return ReadGroup(reader, row, message, blanks, record, listed);
        case FieldKind::Flags:
            return reader.ReadFlags(row.width, out);
        case FieldKind::Marker:
            return reader.Skip(row.width);
        case FieldKind::PackedBCD:
            if (out == nullptr) return reader.Skip(row.width);
            return reader.ReadPackedBCD(row.width, out);
        default: {
            const int width = row.WidthIn(message);
            reader.Read(reader.Position(), width, row.kind, out, blanks);
            return reader.Skip(width);
        }
    }
}

template <class Message>
void ReadGroup(AnswerReader& reader, const MessageField<Message>& group, const Message& message,
               Blanks blanks, int record, char* listed) {
    const int records = group.repeat == nullptr ? 1 : group.repeat(message);
    for (int r = 0; r < records; ++r) {
        char* in = group.places == nullptr ? listed : (message.*group.places)[r];
        for (int i = 0; i < group.count; ++i)
            ReadRow(reader, group.rows[i], message, blanks, record + r * group.stride, in);
    }
}

template <class Table, class Message, std::size_t... I>
inline void ReadMessageRows(AnswerReader& reader, const Table& rows, const Message& message,
                            Blanks blanks, std::index_sequence<I...>) {
    (ReadRow(reader, rows[I], message, blanks), ...);
}

// Reads a whole table from the reader's position into the buffers of
// message, row by row, so that the compiler sees each row's width and place
// (the tables are constants). Texts are trimmed or kept as blanks says;
// Flags are read as sent. The flags read stay with the reader, for the
// flagged rows of a table read after this one.
template <class Message, std::size_t N>
void ReadMessage(AnswerReader& reader, const MessageField<Message> (&rows)[N],
                 const Message& message, Blanks blanks = Blanks::Trimmed) {
    static_assert(!std::is_const<Message>::value, "a table of const texts is only written");
    ReadMessageRows(reader, rows, message, blanks, std::make_index_sequence<N>());
}

template <class Message, std::size_t N>
void ReadMessage(AnswerReader& reader, const std::array<MessageField<Message>, N>& rows,
                 const Message& message, Blanks blanks = Blanks::Trimmed) {
    static_assert(!std::is_const<Message>::value, "a table of const texts is only written");
    ReadMessageRows(reader, rows, message, blanks, std::make_index_sequence<N>());
}

}  // namespace poscomm

#endif
