// The exceptions of message construction: a message's Failure.
#include <utility>

#include "poscomm/framing/framing.h"

namespace poscomm {

CPacketFormaterException::CPacketFormaterException(Failure failure) : failure(std::move(failure)) {}

CPacketFormaterException::CPacketFormaterException(int code, const std::string& text)
    : failure{code, text} {}

CPacketFormaterException::~CPacketFormaterException() = default;

}  // namespace poscomm
