#ifndef POSCTL_ANSWER_START_H
#define POSCTL_ANSWER_START_H

// The first bytes that the peer sent in answer to the library's request, so
// that posctl can tell a peer that is not a host (an HTTP port, say) from a
// host whose answer failed the frame checks, without sending anything more
// to it. posctl's own recv() stands in front of the C library's for the
// calls of libposcomm in this process and keeps the start of the first
// answer after Watch().

#include <string>

namespace posctl {

// Forgets what was kept and keeps the start of the next answer.
void WatchAnswerStart();

// Up to 16 bytes: the start of the answer since WatchAnswerStart(); empty
// when nothing came.
std::string AnswerStart();

// Wipes what was kept.
void ForgetAnswerStart();

// In words, when `start` is text (printable ASCII and line ends), as no host
// frame ever begins: that the peer at host:port is not a host, and its
// first word. Empty otherwise.
std::string NotAHostAnswer(const std::string& start, const std::string& host,
                           const std::string& port);

}  // namespace posctl

#endif
