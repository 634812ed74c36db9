// The one writer of every request frame.
#include "poscomm/framing/frame_writer.h"

#include <cstring>

#include "poscomm/util/util.h"

namespace poscomm {
namespace {

// The length field's digits, written when the frame is closed.
void WriteDigits(unsigned char* field, int width, int value) {
    // Fills from the last digit back, so 57 in width 4 gives "0057"; digits beyond the width are
    // dropped.
    for (int i = width - 1; i >= 0; --i) {
        field[i] = static_cast<unsigned char>('0' + value % 10);
        value /= 10;
    }
}

}  // namespace

// A null buffer or negative capacity becomes capacity 0, so the first Put fails and Finish returns
// 0.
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
    // Counts the LRC before it is written: a length-framed 10-byte payload makes length 18 here,
    // so the field reads "0019".
    const int frameLength = length + kFrameHeader[kFrameLrcRow].width;
    if (!failed && frameLength <= capacity) {
        if (shape == FrameShape::LengthFramed) {
            WriteDigits(buffer + kFrameLengthOffset, kFrameLengthWidth, frameLength);
        }
        // Must follow WriteDigits, as the LRC covers the length digits; length - 1 leaves out STX.
        buffer[length] = ComputeLRC(buffer + 1, static_cast<size_t>(length) - 1);
        length = frameLength;
        return length;
    }
    if (capacity > 0) SecureWipe(buffer, static_cast<size_t>(capacity));
    length = 0;
    return 0;
}

}  // namespace poscomm
