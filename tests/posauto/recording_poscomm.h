#ifndef TESTS_POSAUTO_RECORDING_POSCOMM_H
#define TESTS_POSAUTO_RECORDING_POSCOMM_H

// A stand-in for poscomm with the same exports, for the tests of the
// automation class: it records what each call receives and writes scripted
// bytes into chosen argument buffers. Every buffer is touched over the least
// size that poscomm needs at its position, so a short buffer shows up under
// AddressSanitizer.

#include <string>
#include <utility>
#include <vector>

struct RecordedCall {
    std::string exportName;
    std::vector<std::string> arguments;  // text up to the first NUL, position 1 first
};

struct RecorderReply {
    int result = 100;
    std::vector<std::pair<int, std::string>> writes;  // 1-based position, bytes written as given
};

extern "C" {
__attribute__((visibility("default"))) void Recorder_SetReply(const RecorderReply* reply);
__attribute__((visibility("default"))) const RecordedCall* Recorder_LastCall();
__attribute__((visibility("default"))) int Recorder_CallCount();
}

#endif
