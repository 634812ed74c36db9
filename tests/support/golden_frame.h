#ifndef TESTS_SUPPORT_GOLDEN_FRAME_H
#define TESTS_SUPPORT_GOLDEN_FRAME_H

// Golden frames written by hand from the layouts, for the library's tests,
// the host simulator's tests and the fuzzers' seeds alike. A test writes the
// fields; Framed adds what every frame has: STX in front, ETX and the LRC
// (the exclusive-or of every byte after STX, ETX included) behind.

#include <cstdio>
#include <string>

namespace golden {

// STX, text, ETX, LRC.
inline std::string Framed(const std::string& text) {
    std::string frame = '\x02' + text + '\x03';
    unsigned char lrc = 0;
    for (std::size_t i = 1; i < frame.size(); ++i) lrc ^= static_cast<unsigned char>(frame[i]);
    return frame + static_cast<char>(lrc);
}

// The four-digit length field of a frame of length bytes (STX to LRC).
inline std::string LengthField(std::size_t length) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04zu", length % 10000);
    return digits;
}

// A host frame: "SS", the length of the whole frame, then the payload, framed.
inline std::string FramedWithLength(const std::string& payload) {
    return Framed("SS" + LengthField(payload.size() + 9) + payload);
}

// A host error answer: "SS", the length field as given, "TVXERR", the eight
// presence flags, and code (4) + text (120) for each entry that is present.
inline std::string HostErrorAnswer(const std::string& lengthDigits, const std::string& flags,
                                   const std::string& entries) {
    return Framed("SS" + lengthDigits + "TVXERR" + flags + entries);
}

}  // namespace golden

#endif
