#ifndef POSCOMM_FRAMING_FRAMING_H
#define POSCOMM_FRAMING_FRAMING_H

// Messages as data. Every request and answer is one constant table of
// MessageField rows (message_field.h) inside the host frame of kFrameHeader
// (frame_header.h: STX, "SS", a four-digit length counting the whole frame,
// payload, ETX, LRC, the exclusive-or from the first "S" through ETX).
// Requests are written by the FrameWriter (frame_writer.h) into the buffer
// they are sent from; answers are read in place by ReadMessage
// (answer_reader.h), from the buffer they were received into, straight into
// the buffers the table's places point at. Packed BCD's digits are in
// packed_bcd.h. A message fails by returning a Failure (util/failure.h). The
// secure envelope and the host error answer are messages of this folder.

#include "poscomm/framing/answer_reader.h"
#include "poscomm/framing/frame_header.h"
#include "poscomm/framing/frame_writer.h"
#include "poscomm/framing/message_field.h"
#include "poscomm/framing/packed_bcd.h"

#endif
