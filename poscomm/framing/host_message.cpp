// The base of every formatter-built host message: the received frame and a
// read cursor over it.
#include <cstring>

#include "poscomm/framing/field_layout.h"
#include "poscomm/util/util.h"

namespace poscomm {

CHostMessage::CHostMessage() : lengthText{}, received{}, receivedLength(0), cursor(0) {}

CHostMessage::~CHostMessage() {
    // A received frame may hold card data.
    SecureWipe(received, sizeof received);
}

void CHostMessage::SetReceived(const char* bytes, int count) {
    if (bytes == nullptr || count <= 0) return;
    if (count > kPacketCapacity) count = kPacketCapacity;
    std::memcpy(received, bytes, static_cast<size_t>(count));
    std::memset(received + count, 0, static_cast<size_t>(kPacketCapacity - count));
    receivedLength = count;
}

int CHostMessage::ParseMessageLength() {
    constexpr int kDigits = kFrameLengthWidth;
    if (cursor < 0 || cursor > kPacketCapacity - kDigits) return 0;
    std::memcpy(lengthText, received + cursor, kDigits);
    lengthText[kDigits] = '\0';
    if (!IsDigits(lengthText)) return 0;
    // Taken as information only; it is not compared with what arrived.
    receivedLength = static_cast<int>(TextToInt(lengthText));
    cursor += kDigits;
    return 1;
}

}  // namespace poscomm
