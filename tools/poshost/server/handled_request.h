#ifndef POSHOST_HANDLED_REQUEST_H
#define POSHOST_HANDLED_REQUEST_H

// What the host makes of one deciphered request: the plain answer, the
// outcome that chose it, and the pieces that answers of every kind share.

#include <string>

#include "tools/poshost/rules/outcome.h"

namespace poshost {

struct HandledRequest {
    std::string answer;  // plain answer frame; empty when none could be made
    Outcome outcome;
    std::string message;    // the message name (docs/poshost.md), "unreadable" and the like
    std::string summary;    // one log line, card numbers masked, request values escaped
    bool recorded = false;  // the request is in the books already (with its booking)
};

// The answer code of a booking that the books could not store: the host
// refuses it rather than approve what it would forget.
constexpr const char* kNotStoredCode = "96";
constexpr const char* kNotStoredReason = "SYSTEM ERROR - NOT BOOKED";

// The host's words for an answer code: "0051 INSUFFICIENT FUNDS".
std::string HostTextFor(const std::string& code, const std::string& reason);

// A bare answer: STX, the text, ETX, LRC, without a length header.
std::string BareTextAnswer(const std::string& text);

// The sequence number to echo: the request's, or with Outcome::wrongEcho
// the next one (same width).
std::string EchoOf(const Outcome& outcome, const std::string& number);

}  // namespace poshost

#endif
