#ifndef POSCOMM_API_LIBRARY_SETTINGS_H
#define POSCOMM_API_LIBRARY_SETTINGS_H

// The library's configuration, read once per process at its first use: the
// three keys (cipher/library_keys.h), the waits of an exchange with the host,
// the trace file and the cipher kernels. Each value comes from its environment variable when
// that is set and not empty, else from its line in the key file (the last
// one), else its default. A wait that is not a whole number in its range is
// ignored and keeps its default; the trace says so. Nothing changes after the
// load.

#include <string>
#include <vector>

#include "poscomm/cipher/library_keys.h"
#include "poscomm/net/exchange_timing.h"

namespace poscomm {

constexpr const char* kTraceVariable = "POSCOMM_TRACE";
constexpr const char* kTraceFileName = "trace";
// The cipher kernels by name, for benchmarks and support; unset, the widest
// that the processor runs.
constexpr const char* kCipherKernelVariable = "POSCOMM_CIPHER_KERNEL";
constexpr const char* kCipherKernelFileName = "cipher_kernel";

// One wait that the configuration may set.
struct WaitSetting {
    const char* variable;  // environment variable
    const char* fileName;  // name of its key file line
    int ExchangeTiming::*field;
    int lowest, highest;  // the sane range
    const char* meaning;  // for the trace
};
constexpr int kWaitSettingCount = 5;
extern const WaitSetting kWaitSettings[kWaitSettingCount];

struct LibrarySettings {
    KeySettings keys;
    ExchangeTiming timing;
    std::string keyFile;       // the key file looked for; empty: none
    bool keyFileRead = false;  // it was there and read
    std::string tracePath;     // empty: no trace
    // The kernel set asked for (cipher_kernels.h), one that this processor
    // runs; empty: the widest.
    std::string cipherKernel;
    // Settings that were given but could not be used (variable or line
    // names, static texts), in the order they were met.
    std::vector<const char*> ignored;
};

// Reads the environment and the key file (POSCOMM_KEYFILE, else
// defaultKeyFile when that is not empty) afresh.
LibrarySettings LoadLibrarySettings(const std::string& defaultKeyFile);

// The process's configuration: loaded at the first call (the key file beside
// the library), its own lines then written to the trace, and never changed.
const LibrarySettings& GetLibrarySettings();

// The configuration's lines in the trace: the key file, which keys are set
// (never their values), the waits in force and every setting ignored.
void TraceConfiguration(const LibrarySettings& settings);

}  // namespace poscomm

#endif
