// The one bounded reader of the host's answers.
#include "poscomm/framing/answer_reader.h"

#include <cstring>

#include "poscomm/framing/packed_bcd.h"
#include "poscomm/util/util.h"

namespace poscomm {

AnswerReader::AnswerReader(const char* bytes, int end)
    : bytes(bytes), end(bytes != nullptr && end > 0 ? end : 0) {}

// The search starts at byte 1, so byte 0, the STX position, cannot end the answer. With the first
// ETX at index 20, end becomes 20 and the ETX itself is left out.
AnswerReader AnswerReader::ToFirstETX(const char* bytes, int count) {
    if (bytes == nullptr || count <= 1) return AnswerReader(bytes, count);
    const void* etx = std::memchr(bytes + 1, kETX, static_cast<size_t>(count - 1));
    AnswerReader reader(bytes,
                        etx ? static_cast<int>(static_cast<const char*>(etx) - bytes) : count);
    // With the ETX cut off here, Read can skip its own search for one.
    reader.mayHoldETX = etx == nullptr;
    return reader;
}

bool AnswerReader::Contains(int offset, const char* text) const {
    const int n = static_cast<int>(std::strlen(text));
    // A negative offset starts at 0, and a match must fit wholly before end.
    for (int start = offset < 0 ? 0 : offset; start < end && bytes[start] != 0; ++start) {
        int i = 0;
        while (i < n && start + i < end && bytes[start + i] == text[i]) ++i;
        if (i == n) return true;
    }
    return false;
}

bool AnswerReader::ReadFrameLength(int& length) const {
    char header[kFramePayloadOffset];
    // At gives 0 behind the end, which is no digit, so a short answer makes the call return false.
    for (int i = 0; i < kFramePayloadOffset; ++i) header[i] = static_cast<char>(At(i));
    return poscomm::ReadFrameLength(header, length);
}

void AnswerReader::ReadPackedBCD(int width, char* out) {
    Read(position, width, FieldKind::Bytes, out, Blanks::Kept);
    PackedBCDToAscii(out, width > 0 ? width : 0);
    position += width;
}

void AnswerReader::EndAtPayload(int frameLength) {
    // For a frame of 20 bytes, reading ends at 18; a length below 2 leaves nothing to read.
    const int payloadEnd = frameLength - 2;  // ETX and LRC close the frame
    if (payloadEnd < end) end = payloadEnd < 0 ? 0 : payloadEnd;
}

}  // namespace poscomm
