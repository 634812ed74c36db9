// The one writer of every request frame.
#include "poscomm/framing/frame_writer.h"

#include <charconv>
#include <cstring>

#include "poscomm/framing/packed_bcd.h"
#include "poscomm/util/util.h"

namespace poscomm {

FrameWriter::FrameWriter(unsigned char* buffer, int capacity, FrameShape shape)
    : buffer(buffer), capacity(buffer == nullptr || capacity < 0 ? 0 : capacity), shape(shape) {
    // The bare name is the parameter, which may be negative or come with a null buffer; the member
    // is the clamped size.
    if (this->capacity > 0) std::memset(buffer, 0, static_cast<size_t>(this->capacity));
    char zeros[kFrameLengthWidth + 1] = "";  // the length field's zeros until Finish
    const FrameHeaderFields header{zeros};
    PutHeaderRow<kFrameStxRow>(header);
    if (shape == FrameShape::LengthFramed) {
        PutHeaderRow<kFrameTagRow>(header);
        PutHeaderRow<kFrameLengthRow>(header);
    }
}

void FrameWriter::PutEmpty(int width, FieldKind kind) {
    // An empty digit string is all padding, so the field becomes width zero bytes.
    if (kind == FieldKind::PackedBCD) return PutPackedBCD(width, "");
    Fill(kind == FieldKind::Number ? '0' : ' ', width);
}

// Packs digits, left-padded with zeros to twice the width, two a byte;
// refused when they are more, or not capital hex digits.
void FrameWriter::PutPackedBCD(int width, const char* digits) {
    // Looks at no more than 2 * width + 1 characters: a terminator missing from them means too
    // many digits, however long the string is.
    const void* end = std::memchr(digits, '\0', 2 * static_cast<std::size_t>(width) + 1);
    const int count =
        end == nullptr ? 2 * width + 1 : static_cast<int>(static_cast<const char*>(end) - digits);
    if (count > 2 * width) {
        failed = true;
        return;
    }
    // Width 3 with "12345" gives padding 1, and the bytes 0x01, 0x23, 0x45.
    const int padding = 2 * width - count;
    for (int i = 0; i < width && !failed; ++i) {
        int pair = 0;
        for (int k = 2 * i; k < 2 * i + 2; ++k) {
            const char c = k < padding ? '0' : digits[k - padding];
            const int nibble = PackedBCDNibble(c);
            // Setting failed ends the loop after this byte and makes Finish return 0.
            if (nibble < 0) failed = true;
            pair = (pair << 4) | (nibble & 0x0F);
        }
        const char byte = static_cast<char>(pair);
        Write(&byte, 1);
    }
}

int FrameWriter::Finish() {
    PutHeaderRow<kFrameEtxRow>(FrameHeaderFields{nullptr});
    // Here length runs through the ETX, so adding the LRC gives the whole frame: 7 header bytes,
    // 10 of payload and the ETX make 18, and the field reads "0019".
    const int frameLength = length + kFrameHeader[kFrameLrcRow].width;
    if (!failed && frameLength <= capacity && shape == FrameShape::LengthFramed) {
        // The length field's row, over the zeros it was opened with.
        char digits[16] = {};
        std::to_chars(digits, digits + sizeof digits - 1, frameLength);
        const int end = length;
        // Rows go in at length, so it steps back to the length field and is then restored to the
        // end of the ETX.
        length = kFrameLengthOffset;
        PutHeaderRow<kFrameLengthRow>(FrameHeaderFields{digits});
        length = end;
    }
    // Tests failed again, so that a failure while writing the length row also ends in the wipe
    // below.
    if (!failed && frameLength <= capacity) {
        // Comes after the length digits, which the LRC covers; STX is left out.
        buffer[length] = ComputeLRC(buffer + 1, static_cast<size_t>(length) - 1);
        length = frameLength;
        return length;
    }
    if (capacity > 0) SecureWipe(buffer, static_cast<size_t>(capacity));
    length = 0;
    return 0;
}

}  // namespace poscomm
