#ifndef POSHOST_ENVELOPE_FRAME_H
#define POSHOST_ENVELOPE_FRAME_H

// The secure envelope as the host reads and writes it: a length-framed frame
// that names the merchant in clear and carries the enciphered block.
//
//   offset  width  field
//        0      1  STX
//        1      2  "SS"
//        3      4  frame length, four digits
//        7      7  marker "ENCTRVX"
//       14      1  format version "1"
//       15      8  flags "Y"/"N"; flag 1 "Y": the version field follows the block
//       23      5  merchant id, ten digits as packed BCD
//       28      2  block length L, four digits as packed BCD
//       30      L  the enciphered block
//     30+L     12  version text, right-justified (flag 1 "Y" only)
//     then      1  ETX
//     then      1  LRC, exclusive-or from the first "S" through ETX

#include <cstddef>
#include <string>

#include "tools/poshost/wire/frame_cipher.h"

namespace poshost {

// Merchant id "0000000000": the envelope is under the default envelope key.
constexpr const char* kDefaultKeyMid = "0000000000";

// What a received envelope holds in clear, and its block.
struct EnvelopeContents {
    std::string mid;                         // ten hex digits, capitals
    unsigned char block[kCipherFrame] = {};  // the block's first 1056 bytes, zeros behind it

    EnvelopeContents() = default;
    EnvelopeContents(const EnvelopeContents&) = delete;
    EnvelopeContents& operator=(const EnvelopeContents&) = delete;
    ~EnvelopeContents();  // wipes the block
};

// Reads the envelope's fields. False, with the reason in error, when its
// length field disagrees with the bytes that arrived or its block does not
// fit them. The marker is not compared (the terminal does not compare it).
bool ReadEnvelope(const std::string& wire, EnvelopeContents& contents, std::string& error);

// Deciphers the block into plain (kCipherFrame bytes) under keyText (cut to
// 99 characters), or under the default envelope key when the merchant id is
// all zeros. False when the key is refused or the plain frame's LRC does not
// hold.
bool OpenEnvelope(const EnvelopeContents& contents, const std::string& keyText,
                  unsigned char* plain);

// The envelope of a plain block (kCipherFrame bytes) for merchant mid, with
// the version text; an empty key text means the default envelope key, and
// the merchant id then goes out as zeros. Empty, with error set, when the
// merchant id is not ten digits or the key is refused.
std::string SealEnvelope(const std::string& mid, const std::string& versionText,
                         const std::string& keyText, const unsigned char* plain,
                         std::string& error);

}  // namespace poshost

#endif
