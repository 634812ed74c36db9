#include "tools/posctl/answer_start.h"

#include <dlfcn.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <algorithm>
#include <cstddef>

namespace posctl {
namespace {

constexpr size_t kKept = 16;

// posctl runs one call at a time; the display thread never reads a socket.
struct Kept {
    char bytes[kKept];
    size_t size;
    bool watching;
};
Kept kept{{}, 0, false};

using Receive = ssize_t (*)(int, void*, size_t, int);

Receive NextReceive() {
    static const Receive next = reinterpret_cast<Receive>(dlsym(RTLD_NEXT, "recv"));
    return next;
}

}  // namespace

void WatchAnswerStart() {
    ForgetAnswerStart();
    kept.watching = true;
}

std::string AnswerStart() {
    return std::string(kept.bytes, kept.size);
}

void ForgetAnswerStart() {
    explicit_bzero(kept.bytes, sizeof kept.bytes);
    kept.size = 0;
    kept.watching = false;
}

std::string NotAHostAnswer(const std::string& start, const std::string& host,
                           const std::string& port) {
    if (start.empty()) return std::string();
    for (unsigned char c : start)
        if (!((c >= 0x20 && c < 0x7F) || c == '\r' || c == '\n' || c == '\t')) return std::string();
    const size_t from = std::min(start.find_first_not_of(" \t\r\n"), start.size());
    const size_t end = std::min(start.find_first_of(" \t\r\n", from), start.size());
    return "the peer at " + host + ":" + port +
           " answered with something that is not a host frame (it starts \"" +
           start.substr(from, end - from) + "\"); is this the right port?";
}

}  // namespace posctl

// Stands in front of the C library's recv() for every caller in the process,
// libposcomm's reads of an answer among them; keeps the start of the first
// answer while watched. Default visibility: the linker then puts it in the
// dynamic symbol table, since libposcomm refers to recv.
extern "C" __attribute__((visibility("default"))) ssize_t recv(int socket, void* buffer,
                                                               size_t size, int flags) {
    const posctl::Receive next = posctl::NextReceive();
    const ssize_t got = next(socket, buffer, size, flags);
    posctl::Kept& kept = posctl::kept;
    if (got > 0 && kept.watching && kept.size < posctl::kKept) {
        const size_t take = std::min(posctl::kKept - kept.size, static_cast<size_t>(got));
        memcpy(kept.bytes + kept.size, buffer, take);
        kept.size += take;
    }
    return got;
}
