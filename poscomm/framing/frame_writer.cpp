// The one writer of every request frame.
#include "poscomm/framing/frame_writer.h"

#include <cstring>

#include "poscomm/util/util.h"

namespace poscomm {
namespace {

// strlen, but never reading more than limit characters.
int BoundedLength(const char* text, int limit) {
    int n = 0;
    while (n < limit && text[n] != '\0') ++n;
    return n;
}

// The length field's digits, written when the frame is closed.
void WriteDigits(unsigned char* field, int width, int value) {
    for (int i = width - 1; i >= 0; --i) {
        field[i] = static_cast<unsigned char>('0' + value % 10);
        value /= 10;
    }
}

}  // namespace

FrameWriter::FrameWriter(unsigned char* buffer, int capacity, FrameShape shape)
    : buffer(buffer), capacity(buffer == nullptr || capacity < 0 ? 0 : capacity), shape(shape) {
    if (this->capacity > 0) std::memset(buffer, 0, static_cast<size_t>(this->capacity));
    Put(kFrameHeader[kFrameStxRow], nullptr);
    if (shape == FrameShape::LengthFramed) {
        Put(kFrameHeader[kFrameTagRow], nullptr);
        Put(kFrameHeader[kFrameLengthRow], "");  // zeros until Finish
    }
}

void FrameWriter::Put(const FieldLayout& field, const char* text) {
    if (failed) return;
    if (text == nullptr) text = field.constant;
    if (field.kind == FieldKind::Bytes) {
        if (text == nullptr) {
            failed = true;
            return;
        }
        return Write(text, field.width);
    }
    if (text == nullptr) text = "";
    int count = BoundedLength(text, field.width + 1);
    if (count > field.width) {
        switch (field.overflow) {
            case Overflow::Refused:
                failed = true;
                return;
            case Overflow::Cut:
                count = field.width;
                break;
            case Overflow::Whole:
                count += static_cast<int>(std::strlen(text + count));
                break;
        }
    }
    const int padding = field.width > count ? field.width - count : 0;
    if (field.kind == FieldKind::Number) Fill('0', padding);
    if (field.kind == FieldKind::RightAlignedText) Fill(' ', padding);
    Write(text, count);
    if (field.kind == FieldKind::Text || field.kind == FieldKind::Marker) Fill(' ', padding);
}

int FrameWriter::Finish() {
    Put(kFrameHeader[kFrameEtxRow], nullptr);
    const int frameLength = length + kFrameHeader[kFrameLrcRow].width;
    if (!failed && frameLength <= capacity) {
        if (shape == FrameShape::LengthFramed) {
            WriteDigits(buffer + kFrameLengthOffset, kFrameLengthWidth, frameLength);
        }
        buffer[length] = ComputeLRC(buffer + 1, static_cast<size_t>(length) - 1);
        length = frameLength;
        return length;
    }
    if (capacity > 0) SecureWipe(buffer, static_cast<size_t>(capacity));
    length = 0;
    return 0;
}

// Room for count more bytes; the LRC's byte stays free until Finish.
bool FrameWriter::Room(int count) {
    const int lrc = kFrameHeader[kFrameLrcRow].width;
    if (failed || count < 0 || count > capacity - lrc - length) failed = true;
    return !failed;
}

void FrameWriter::Write(const char* bytes, int count) {
    if (count == 0 || !Room(count)) return;
    std::memcpy(buffer + length, bytes, static_cast<size_t>(count));
    length += count;
}

void FrameWriter::Fill(char fill, int count) {
    if (count == 0 || !Room(count)) return;
    std::memset(buffer + length, fill, static_cast<size_t>(count));
    length += count;
}

}  // namespace poscomm
