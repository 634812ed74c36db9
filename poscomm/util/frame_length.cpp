// The one reader of the "SS" frame's tag and four-digit length field.
#include "poscomm/util/frame_length.h"

#include "poscomm/util/util.h"

namespace poscomm {

bool HasLengthTag(const char* frame, int count) {
    return frame != nullptr && count >= kLengthFieldOffset && frame[kLengthTagOffset] == 'S' &&
           frame[kLengthTagOffset + 1] == 'S';
}

bool ReadFrameLength(const char* frame, int& length) {
    int value = 0;
    for (int i = kLengthFieldOffset; i < kLengthFieldOffset + kLengthFieldWidth; ++i) {
        if (!IsDecimalDigit(frame[i])) return false;
        value = value * 10 + (frame[i] - '0');
    }
    length = value;
    return true;
}

}  // namespace poscomm
