// The one writer of every request frame.
#include "poscomm/framing/frame_writer.h"

#include <charconv>
#include <cstring>

#include "poscomm/util/util.h"

namespace poscomm {

FrameWriter::FrameWriter(unsigned char* buffer, int capacity, FrameShape shape)
    : buffer(buffer), capacity(buffer == nullptr || capacity < 0 ? 0 : capacity), shape(shape) {
    if (this->capacity > 0) std::memset(buffer, 0, static_cast<size_t>(this->capacity));
    Put(kFrameHeader[kFrameStxRow], nullptr);
    if (shape == FrameShape::LengthFramed) {
        Put(kFrameHeader[kFrameTagRow], nullptr);
        Put(kFrameHeader[kFrameLengthRow], "");  // zeros until Finish
    }
}

int FrameWriter::Finish() {
    Put(kFrameHeader[kFrameEtxRow], nullptr);
    const int frameLength = length + kFrameHeader[kFrameLrcRow].width;
    if (!failed && frameLength <= capacity && shape == FrameShape::LengthFramed) {
        // The length field's row, over the zeros it was opened with.
        char digits[16] = {};
        std::to_chars(digits, digits + sizeof digits - 1, frameLength);
        const int end = length;
        length = kFrameLengthOffset;
        Put(kFrameHeader[kFrameLengthRow], digits);
        length = end;
    }
    if (!failed && frameLength <= capacity) {
        buffer[length] = ComputeLRC(buffer + 1, static_cast<size_t>(length) - 1);
        length = frameLength;
        return length;
    }
    if (capacity > 0) SecureWipe(buffer, static_cast<size_t>(capacity));
    length = 0;
    return 0;
}

}  // namespace poscomm
