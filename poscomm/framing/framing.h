#ifndef POSCOMM_FRAMING_FRAMING_H
#define POSCOMM_FRAMING_FRAMING_H

// The host frame: STX, "SS", a four-digit length counting the whole frame,
// payload, ETX, LRC (exclusive-or from the first "S" through ETX); its rows
// are kFrameHeader (frame_header.h). Requests are written by the FrameWriter
// (frame_writer.h) into the buffer they are sent from; answers are read in
// place by AnswerReader (answer_reader.h), from the buffer they were received
// into. A message fails by returning a Failure (util/failure.h). Here: packed
// BCD's digits, which the PackedBCD field kind packs and unpacks.

#include "poscomm/util/failure.h"
#include "poscomm/util/wire_sizes.h"

namespace poscomm {

// The value of a packed BCD digit: 0-15 for 0-9 and A-F (capitals only), -1
// for anything else.
int PackedBCDNibble(char c);

// Expands count bytes of packed BCD into 2 * count capital hex digits and a
// terminator, in place; the buffer holds 2 * count + 1 bytes.
int PackedBCDToAscii(char* bytes, int count);

}  // namespace poscomm

#endif
