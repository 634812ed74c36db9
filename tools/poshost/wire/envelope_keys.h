#ifndef POSHOST_ENVELOPE_KEYS_H
#define POSHOST_ENVELOPE_KEYS_H

// The merchants' envelope key texts, from "MID=KEYTEXT" entries: given on the
// command line, or (kept off the process list) in a file of one entry a line.

#include <string>

#include "tools/poshost/wire/wire_codec.h"

namespace poshost {

// False with a reason when the entry is not MID=KEYTEXT with a ten-digit MID.
bool AddEnvelopeKey(const std::string& entry, KeyConfig& keys, std::string& error);

// One entry a line; blank lines and lines starting with "#" are skipped.
bool LoadEnvelopeKeyFile(const std::string& path, KeyConfig& keys, std::string& error);

}  // namespace poshost

#endif
