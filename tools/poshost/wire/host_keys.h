#ifndef POSHOST_HOST_KEYS_H
#define POSHOST_HOST_KEYS_H

// The three values that the host shares with every terminal: the two cipher
// base phrases and the default envelope key text. Per value, an environment
// variable that is set and not empty decides it (POSCOMM_CIPHER_PHRASE_24,
// POSCOMM_CIPHER_PHRASE_12, POSCOMM_ENVELOPE_DEFAULT_KEY); otherwise the key
// file does: the one named by POSCOMM_KEYFILE, else poscomm.keys beside the
// program. Key file lines are "name = value" (cipher_phrase_24,
// cipher_phrase_12, envelope_default_key); blank lines and lines starting
// with # are skipped, blanks around names and values dropped, a later line
// replaces an earlier one. A value of the wrong form is missing. The values
// are never logged, and every buffer that held one is wiped.

#include <cstddef>
#include <string>

namespace poshost {

struct HostKeys {
    char phrase24[25] = {};            // 24 characters; empty: missing
    char phrase12[13] = {};            // 12 characters; empty: missing
    char envelopeDefaultKey[24] = {};  // NN,NN,NN,NN,NN,NN,NN,NN; empty: missing

    HostKeys() = default;
    HostKeys(const HostKeys& other) = default;
    HostKeys& operator=(const HostKeys& other) = default;
    ~HostKeys();  // wipes the values

    bool HasPhrases() const { return phrase24[0] != '\0' && phrase12[0] != '\0'; }
};

// The environment, then the key file (POSCOMM_KEYFILE, else defaultKeyFile
// when it is not empty). Reads afresh on every call.
HostKeys LoadHostKeys(const std::string& defaultKeyFile);

// The keys of this process: read once, on first use, with poscomm.keys
// beside the program as the default key file.
const HostKeys& ConfiguredHostKeys();

// The folder of the program, with a trailing slash; empty when unknown.
std::string ProgramFolder();

// The key file that ConfiguredHostKeys reads when the environment does not
// give every value: POSCOMM_KEYFILE, else poscomm.keys beside the program;
// namedByVariable tells which.
std::string ConfiguredKeyFile(bool& namedByVariable);

}  // namespace poshost

#endif
