#ifndef POSCOMM_FRAMING_MESSAGE_FIELD_H
#define POSCOMM_FRAMING_MESSAGE_FIELD_H

// A message as data: one constant table of MessageField rows in wire order,
// written by the FrameWriter (frame_writer.h) and read by ReadMessage
// (answer_reader.h). A row says what a field is (name, width, kind), where
// its value lives in the message, and when it is sent; a group row holds
// rows of its own, sent when its condition holds and as often as its repeat
// count says. A layout is checked by reading its one table.
//
//   struct V { const char* mid; const char* koicode; const char* code; const char* text;
//              bool campaign; int records; };
//   using F = MessageField<const V>;  // written only: its places are const char*
//   constexpr F::Condition kSent[] = {[](const V& v) { return v.campaign; }};
//   constexpr F kRecord[] = {F::Text("code", 1, &V::code), F::Text("text", 119, &V::text)};
//   constexpr F kRequest[] = {
//       F::Number("mid", 10, &V::mid),
//       F::Flags("flags", 8, kSent),  // byte 0: "Y" when the koicode row is sent; 1-7 "N"
//       F::Flagged(F::Variable("koicode", &V::koicode), 0, kSent),
//       F::Group("records", kRecord, nullptr, [](const V& v) { return v.records; }, 120),
//   };
//
// A table of MessageField<const M> can only be written; a table of
// MessageField<M>, whose places are char* members of M, is read straight into
// the buffers they point at and can be written from them as well. A row's
// condition decides whether it is sent; reading, a flagged row is present
// when its flag byte is "Y", any other row when its condition holds on what
// has been read so far.

#include <array>
#include <cstddef>
#include <type_traits>

// The walkers' step for one row: inlined wherever a constant table is walked
// row by row, so that its kind, width and place are seen as constants; left
// to the compiler, a step with all its kinds looks too big to copy.
#if defined(__GNUC__)
#define POSCOMM_ROW_STEP inline __attribute__((always_inline))
#else
#define POSCOMM_ROW_STEP inline
#endif

namespace poscomm {

enum class FieldKind {
    Marker,            // a constant text, written as given; passed over when read
    Text,              // space-padded on the right; read back without blanks at both ends
    Number,            // zero-padded on the left
    RightAlignedText,  // space-padded on the left; read back without blanks at both ends
    Bytes,             // copied as they are, zero bytes included
    PackedBCD,         // two hex digits a byte; the value has twice the width in digits
    Flags,             // "Y" or "N" a byte, one a flagged row; read as sent
    Group,             // rows of its own, sent together when and as often as the row says
};

// What the writer does with a text longer than its field. The checks before
// the layout refuse such texts, so a table names another rule only on the
// rows where a longer text does reach the writer.
enum class Overflow {
    Refused,  // the message is not laid out (its buffer is wiped)
    Cut,      // cut to the width
    Whole,    // written whole; the fields behind it move on
};

template <class Message>
struct MessageField {
    using Fields = std::remove_const_t<Message>;
    // A written-only message holds const texts; a read one, its output buffers.
    using Value = std::conditional_t<std::is_const<Message>::value, const char*, char*>;
    using Place = Value Fields::*;
    using Places = const Value* Fields::*;  // a listed group's: one buffer a record
    using Condition = bool (*)(const Fields&);
    using Count = int (*)(const Fields&);

    const char* name;
    int width;  // on the wire; a group's: one record
    FieldKind kind;
    Place place = nullptr;           // null: a Marker's constant, or passed over when read
    const char* constant = nullptr;  // a Marker's text
    Overflow overflow = Overflow::Refused;
    Condition when = nullptr;            // sent only when it holds (null: always)
    int flag = -1;                       // the byte of the table's Flags that reports the row
    const Condition* flagged = nullptr;  // a Flags' conditions, one a byte in flag order
    const MessageField* rows = nullptr;  // a group's
    int count = 0;                       // of flagged or rows
    Count repeat = nullptr;              // a group's records (null: one)
    int stride = 0;                      // from one record's places to the next one's
    Count size = nullptr;                // a block's width, which the message gives
    Places places = nullptr;             // a listed group's: record r's buffer is places[r]
    int at = -1;                         // a listed record's row: its place in the record

    // The width of the row in this message.
    int WidthIn(const Fields& message) const { return size == nullptr ? width : size(message); }

    // A constant text, as wide as the text.
    static constexpr MessageField Marker(const char* name, const char* text) {
        return {name, TextWidth(text), FieldKind::Marker, nullptr, text};
    }
    static constexpr MessageField Text(const char* name, int width, Place place) {
        return {name, width, FieldKind::Text, place};
    }
    static constexpr MessageField Number(const char* name, int width, Place place) {
        return {name, width, FieldKind::Number, place};
    }
    static constexpr MessageField RightAligned(const char* name, int width, Place place) {
        return {name, width, FieldKind::RightAlignedText, place};
    }
    static constexpr MessageField Bytes(const char* name, int width, Place place) {
        return {name, width, FieldKind::Bytes, place};
    }
    // Bytes as many as the message says.
    static constexpr MessageField Block(const char* name, Place place, Count size) {
        MessageField row{name, 0, FieldKind::Bytes, place};
        row.size = size;
        return row;
    }
    // Bytes an answer holds that no output takes.
    static constexpr MessageField Skipped(const char* name, int width) {
        return {name, width, FieldKind::Bytes};
    }
    static constexpr MessageField PackedBCD(const char* name, int width, Place place) {
        return {name, width, FieldKind::PackedBCD, place};
    }
    // Written with its own length.
    static constexpr MessageField Variable(const char* name, Place place) {
        return {name, 0, FieldKind::Text, place, nullptr, Overflow::Whole};
    }
    // One byte a flagged row: "Y" when its condition, given here in flag
    // order, holds (bytes behind them are "N"); an answer's Flags need none.
    template <std::size_t N>
    static constexpr MessageField Flags(const char* name, int width, const Condition (&flagged)[N],
                                        Place place = nullptr) {
        MessageField row{name, width, FieldKind::Flags, place};
        row.flagged = flagged;
        row.count = static_cast<int>(N);
        return row;
    }
    static constexpr MessageField Flags(const char* name, int width, Place place = nullptr) {
        return {name, width, FieldKind::Flags, place};
    }
    // Rows sent together: when the condition holds (null: always), repeat
    // times (null: once), each record's places stride characters behind the
    // one before.
    template <std::size_t N>
    static constexpr MessageField Group(const char* name, const MessageField (&rows)[N],
                                        Condition when = nullptr, Count repeat = nullptr,
                                        int stride = 0) {
        MessageField row{name, 0, FieldKind::Group};
        for (const MessageField& inner : rows) row.width += inner.width;
        row.when = when;
        row.rows = rows;
        row.count = static_cast<int>(N);
        row.repeat = repeat;
        row.stride = stride;
        return row;
    }

    // Rows sent together, like a Group, whose record r lies in the buffer
    // places[r] (null: passed over when read, empty texts when written); its
    // rows say where in the record with At.
    template <std::size_t N>
    static constexpr MessageField Listed(const char* name, const MessageField (&rows)[N],
                                         Places places, Condition when = nullptr,
                                         Count repeat = nullptr) {
        MessageField row = Group(name, rows, when, repeat);
        row.places = places;
        return row;
    }
    // A row of a listed record, at characters into the record's buffer.
    static constexpr MessageField At(MessageField row, int at) {
        row.at = at;
        return row;
    }

    // Row modifiers: sent only when the condition holds; and the rules for a
    // longer text on the rows where one reaches the writer.
    static constexpr MessageField When(MessageField row, Condition when) {
        row.when = when;
        return row;
    }
    // Reported by byte flag of the Flags: sent when that byte's condition
    // holds; an answer holds it when the byte is "Y".
    template <std::size_t N>
    static constexpr MessageField Flagged(MessageField row, int flag,
                                          const Condition (&flagged)[N]) {
        row.flag = flag;
        row.when = flagged[flag];
        return row;
    }
    static constexpr MessageField Flagged(MessageField row, int flag) {
        row.flag = flag;
        return row;
    }
    static constexpr MessageField CutToWidth(MessageField row) {
        row.overflow = Overflow::Cut;
        return row;
    }
    static constexpr MessageField WrittenWhole(MessageField row) {
        row.overflow = Overflow::Whole;
        return row;
    }

  private:
    static constexpr int TextWidth(const char* text) {
        int n = 0;
        while (text[n] != '\0') ++n;
        return n;
    }
};

// Offset of row index within a table whose first row starts at start; the
// rows before it are counted as sent, a group's as one record.
template <class Message, std::size_t N>
constexpr int FieldOffset(const MessageField<Message> (&rows)[N], std::size_t index,
                          int start = 0) {
    int offset = start;
    for (std::size_t i = 0; i < index && i < N; ++i) offset += rows[i].width;
    return offset;
}

template <class Message, std::size_t N>
constexpr int LayoutWidth(const MessageField<Message> (&rows)[N]) {
    return FieldOffset(rows, N);
}

// Tables that follow one another, as one table: their rows are walked as the
// rows of one constant table, where a group's would be walked in a loop.
template <class Message, std::size_t... N>
constexpr std::array<MessageField<Message>, (N + ...)> Rows(
    const MessageField<Message> (&... tables)[N]) {
    std::array<MessageField<Message>, (N + ...)> rows{};
    std::size_t at = 0;
    const auto append = [&](const auto& table) {
        for (const MessageField<Message>& row : table) rows[at++] = row;
    };
    (append(tables), ...);
    return rows;
}

}  // namespace poscomm

#endif
