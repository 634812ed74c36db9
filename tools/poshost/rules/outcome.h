#ifndef POSHOST_OUTCOME_H
#define POSHOST_OUTCOME_H

// How the host answers one request: normally (the state decides), or as a
// chosen decline, answer code "01", host error answer, with campaign blocks,
// and with a network fault on the way back.

#include <optional>
#include <string>
#include <vector>

namespace poshost {

enum class Fault {
    None,
    Silence,   // read the request, never answer, wait for the terminal to give up
    Close,     // close the connection without answering
    Split,     // send the answer in two segments with a pause between them
    BadLrc,    // answer with a wrong LRC in the deciphered frame
    Delay,     // answer after a pause
    Truncate,  // send the first half of the answer, then close
};

const char* FaultName(Fault fault);
bool ParseFault(const std::string& text, Fault& fault);

struct HostErrorEntry {
    std::string code;  // four characters
    std::string text;  // up to 120 characters
};

struct Outcome {
    // Text: a bare STX, text, ETX, LRC answer without a length header.
    enum class Answer { Normal, Decline, Referral, HostError, Text };
    Answer answer = Answer::Normal;
    std::string code;     // decline: the two-digit answer code
    std::string text;     // decline and referral: the host's words
    std::string leading;  // eight characters in front of the echo; "tid" for the terminal id
    std::vector<HostErrorEntry> errors;
    std::vector<std::optional<std::string>> messages;  // campaign blocks 1 to 4
    std::optional<std::string> extReply;
    Fault fault = Fault::None;
    int delayMs = -1;           // for Fault::Delay; -1: the run's default
    bool wrongEcho = false;     // echo another sequence number than the request's
    std::string lengthText;     // "SS" answers: these four characters as the length field
    bool vftTag = false;        // VFT sale answers: lead with "VFTONL"
    std::string vftApproval;    // VFT sale answers: "00" (default) or "SA"
    std::string rule;           // which rule chose it, for the log
    bool decidesCheck = false;  // the rule names a host check: it decides in its place
};

// What the outcome rules can look at; the card number is used for matching
// only and is never logged.
struct RequestFacts {
    std::string message;  // auth, sale, capture, ... (see docs/poshost.md)
    std::string card, amount, mid, tid, reqno, mode, vftcode;
    std::string check;  // the host check that the request fails (host_checks.h), or empty
};

}  // namespace poshost

#endif
