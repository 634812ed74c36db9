/*
 * Fills a KeyConfig with envelope keys, from single MID=KEYTEXT entries or from a text file with
 * one entry a line. LoadEnvelopeKeyFile hands its lines to AddEnvelopeKey and stops at the first
 * refused one; keys added before it stay in the KeyConfig.
 */
#include "tools/poshost/wire/envelope_keys.h"

#include <fstream>

#include "tools/poshost/messages/field_table.h"
#include "tools/poshost/wire/frame_bytes.h"
#include "tools/poshost/wire/secure_wipe.h"

namespace poshost {

bool AddEnvelopeKey(const std::string& entry, KeyConfig& keys, std::string& error) {
    // The first equals sign splits the entry, so a key text may contain others: "0123456789=AB=CD"
    // gives the key "AB=CD".
    const auto equals = entry.find('=');
    // Without an equals sign the merchant part is empty, which keeps a bare key out of the error
    // text.
    const std::string mid = Trimmed(entry.substr(0, equals == std::string::npos ? 0 : equals));
    if (equals == std::string::npos || mid.size() != 10 || !IsDigits(mid) ||
        Trimmed(entry.substr(equals + 1)).empty()) {
        // The entry holds a key: the reason names only the merchant part.
        error =
            "an envelope key is MID=KEYTEXT with a ten-digit MID (merchant part \"" + mid + "\")";
        return false;
    }
    keys.envelopeKeys.emplace(mid, Trimmed(entry.substr(equals + 1)));
    return true;
}

bool LoadEnvelopeKeyFile(const std::string& path, KeyConfig& keys, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the envelope key file " + path;
        return false;
    }
    std::string line;
    int number = 0;
    bool ok = true;
    while (ok && std::getline(in, line)) {
        ++number;
        const std::string entry = Trimmed(line);
        if (!entry.empty() && entry[0] != '#' && !AddEnvelopeKey(entry, keys, error)) {
            error = path + " line " + std::to_string(number) + ": " + error;
            ok = false;
        }
        // Reached for a refused line too, since ok is tested only at the top of the loop.
        SecureWipe(&line[0], line.size());
    }
    return ok;
}

}  // namespace poshost
