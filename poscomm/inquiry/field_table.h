#ifndef POSCOMM_INQUIRY_FIELD_TABLE_H
#define POSCOMM_INQUIRY_FIELD_TABLE_H

// What the KOI and VFT messages add to the framing's layout tables: request
// rows that name where each field's content comes from and when it is sent.
// Their checks are CheckRule tables (util/check_rule.h); their answers are
// read by AnswerReader (framing/answer_reader.h).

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

}  // namespace poscomm

#endif
