// The one reader of the "SS" frame's four-digit length field.
#include "poscomm/util/frame_length.h"

#include "poscomm/util/util.h"

namespace poscomm {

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
