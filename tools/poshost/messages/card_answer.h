#ifndef POSHOST_CARD_ANSWER_H
#define POSHOST_CARD_ANSWER_H

// The host's writer of the answers to card and point requests: STX, the
// fields, ETX, LRC, without a length header. The layouts are tables in
// card_answer.cpp.

#include <array>
#include <string>

namespace poshost {

// Fields of an approved card answer (and of one with answer code "01").
struct CardApproval {
    std::string leading;  // eight characters in front of the echo
    std::string reqno;
    std::string answerCode;  // "00", or "01" with text
    std::string authcode, hostlogkey;
    std::string instalments, instalmentAmount;
    std::string pointBase, extraPoints, factor1, factor2;  // the terminal adds the points up
    std::string pointValue, totalPoints, totalPointValue;
    std::string text;  // answer code "01" only: stands at offset 142, over the flags
    bool hasExtReply = false;
    std::string extReply;
    std::array<bool, 4> hasMessage{};
    std::array<std::string, 4> messages;
};

// Fields of an approved point answer (usage, inquiry, return; and reversal).
struct PointApproval {
    std::string leading, reqno;
    std::string points, pointValue, totalPoints, totalPointValue;
    std::string hostlogkey;
};

// Text of a decline (or of a reversal's "ONAYLANDI"), for every kind.
struct HostText {
    std::string leading, reqno, answerCode;
    std::string text;
};

std::string BuildCardApproval(const CardApproval& answer);
std::string BuildPointApproval(const PointApproval& answer);
std::string BuildPointReversalApproval(const PointApproval& answer);
// The text stands at offset 16 and is read by the terminal from offset 1
// (leading characters of value 0) or from offset 15 or 16 (other leading
// characters).
std::string BuildHostText(const HostText& answer);
// A point answer "01": the text at offset 16 and its first 18 characters at
// offset 56, where a terminal reads it when the leading characters are digits.
std::string BuildPointReferral(const HostText& answer);

// Appends ETX and the LRC of every byte after the STX through the ETX.
void CloseFrame(std::string& message);

}  // namespace poshost

#endif
