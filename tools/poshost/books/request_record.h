#ifndef POSHOST_REQUEST_RECORD_H
#define POSHOST_REQUEST_RECORD_H

// One request as the books keep it. Request values come escaped
// (EscapedText), so every text is printable ASCII; a card number is never
// among them.

#include <cstdint>
#include <string>

namespace poshost {

struct RequestRecord {
    int64_t id = 0;
    std::string at;       // when it came in: UTC, 2026-12-24T11:02:12.345Z
    std::string peer;     // the terminal's address
    std::string mode;     // "plain", "envelope", or "" when it was not deciphered
    std::string message;  // auth, sale, ... (docs/poshost.md), or "undeciphered"
    std::string summary;  // the log line's text of the request
    std::string result;   // how it was answered
};

}  // namespace poshost

#endif
