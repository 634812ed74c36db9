#ifndef TESTS_POSHOST_FRAME_TEXT_H
#define TESTS_POSHOST_FRAME_TEXT_H

// Hand-written frames: the test writes the fields from the layout tables;
// this only adds the ETX and the LRC (the exclusive-or after the STX).

#include <string>

namespace poshost_test {

inline std::string Framed(const std::string& stxAndFields) {
    std::string frame = stxAndFields + '\x03';
    unsigned char lrc = 0;
    for (std::size_t i = 1; i < frame.size(); ++i) lrc ^= static_cast<unsigned char>(frame[i]);
    return frame + static_cast<char>(lrc);
}

}  // namespace poshost_test

#endif
