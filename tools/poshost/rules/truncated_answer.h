#ifndef POSHOST_TRUNCATED_ANSWER_H
#define POSHOST_TRUNCATED_ANSWER_H

// The answer of the truncate fault: the first part of the enciphered answer,
// cut so that the terminal cannot read it whole.
//
// Enveloped, the first half (the envelope is shorter than its length field).
// Plain, the cipher frame is cut inside the message, at a cipher block
// boundary before its end marker: the blocks that arrive decipher as sent,
// the missing ones as whatever zero bytes decipher to. The cut is moved a
// block earlier while the frame check of the terminal (the LRC up to the
// first end marker, or over the length that an "SS" header gives) would
// still hold on what the terminal deciphers, and to the last byte before
// the frame's end where it fails should it hold at every block (a short
// answer has one or two), so that the fault is always an LRC failure and
// never an approval.

#include <string>

#include "tools/poshost/wire/wire_codec.h"

namespace poshost {

std::string TruncatedAnswer(const std::string& wire, const DecodedRequest& request);

}  // namespace poshost

#endif
