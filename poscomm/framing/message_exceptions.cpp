// The exceptions of message construction: a result code and a text.
#include <cstdio>

#include "poscomm/framing/framing.h"

namespace poscomm {

CPacketFormaterException::CPacketFormaterException(int code, const std::string& text)
    : code(code), text(text) {}

CPacketFormaterException::~CPacketFormaterException() = default;

std::string CPacketFormaterException::GetCodeText() const {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", code);
    return digits;
}

}  // namespace poscomm
