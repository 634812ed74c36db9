#ifndef POSCOMM_INQUIRY_FIELD_TABLE_H
#define POSCOMM_INQUIRY_FIELD_TABLE_H

// What the KOI and VFT messages add to the framing's layout tables: request
// rows that name where each field's content comes from and when it is sent, a
// reader that takes an answer's fields from the received frame without ever
// reading past it, and the check-rule rows that keep the order of the
// request checks visible.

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

// The failure text of a rule: its format with the field's content.
std::string FailureText(const char* format, const char* value);

// Card data never goes into a failure text in the clear: a card number keeps
// its first and last four characters (none of them when it is shorter than
// twelve), a CVV2 shows none; each hidden character becomes "*".
std::string MaskedCardNumber(const char* text);
std::string MaskedSecret(const char* text);

// One check of a request, in the order the checks run. `accept` may rewrite
// the field in place (padding); `shown` is the field's content as the failure
// text names it (card data masked).
template <class Message>
struct CheckRule {
    const char* name;
    bool (*accept)(Message&);
    int errorCode;
    const char* errorFormat;  // one "%s" for the field's content
    std::string (*shown)(const Message&);
};

// Runs the rules in order; the first that fails gives its code and text.
// True when every rule holds.
template <class Message, std::size_t N>
bool RunChecks(Message& message, const CheckRule<Message> (&rules)[N], int& errorCode,
               std::string& errorText) {
    for (const CheckRule<Message>& rule : rules) {
        if (rule.accept(message)) continue;
        errorCode = rule.errorCode;
        errorText = FailureText(rule.errorFormat, rule.shown(message).c_str());
        return false;
    }
    return true;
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
