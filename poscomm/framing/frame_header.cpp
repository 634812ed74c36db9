// The one reader of the "SS" frame's tag and four-digit length field.
#include "poscomm/framing/frame_header.h"

#include "poscomm/util/util.h"

namespace poscomm {

bool HasLengthTag(const char* frame, int count) {
    const MessageField<FrameHeaderFields>& tag = kFrameHeader[kFrameTagRow];
    // The tag lies in bytes 1 and 2, so at least three bytes are needed before the loop may read
    // them.
    if (frame == nullptr || count < kFrameTagOffset + tag.width) return false;
    for (int i = 0; i < tag.width; ++i)
        if (frame[kFrameTagOffset + i] != tag.constant[i]) return false;
    return true;
}

bool ReadFrameLength(const char* frame, int& length) {
    // The value is built aside, so a bad digit leaves length untouched; "0123" gives 123, and four
    // digits cannot overflow an int.
    int value = 0;
    for (int i = kFrameLengthOffset; i < kFrameLengthOffset + kFrameLengthWidth; ++i) {
        if (!IsDecimalDigit(frame[i])) return false;
        value = value * 10 + (frame[i] - '0');
    }
    length = value;
    return true;
}

}  // namespace poscomm
