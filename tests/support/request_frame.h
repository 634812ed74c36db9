#ifndef TESTS_SUPPORT_REQUEST_FRAME_H
#define TESTS_SUPPORT_REQUEST_FRAME_H

// The frame a request message writes, as the flows have it written: into a
// buffer of one cipher frame.

#include <string>

#include "poscomm/util/wire_sizes.h"

namespace test {

template <class Request>
std::string RequestFrame(const Request& request) {
    unsigned char buffer[poscomm::kCipherFrameSize];
    const int length = request.WriteFrame(buffer, poscomm::kCipherFrameSize);
    return std::string(reinterpret_cast<const char*>(buffer),
                       static_cast<std::string::size_type>(length > 0 ? length : 0));
}

}  // namespace test

#endif
