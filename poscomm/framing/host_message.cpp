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
    // Every message reads its length field where the frame header puts it.
    if (cursor != kFrameLengthOffset) return 0;
    CopyN(lengthText, received + kFrameLengthOffset, kFrameLengthWidth);
    int length = 0;
    if (!ReadFrameLength(received, length)) return 0;
    // Taken as information only; it is not compared with what arrived.
    receivedLength = length;
    cursor = kFramePayloadOffset;
    return 1;
}

}  // namespace poscomm
