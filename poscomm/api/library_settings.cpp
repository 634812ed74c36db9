#include "poscomm/api/library_settings.h"

#include <cstring>

#include "poscomm/cipher/cipher.h"
#include "poscomm/cipher/cipher_kernels.h"
#include "poscomm/util/call_trace.h"
#include "poscomm/util/library_location.h"
#include "poscomm/util/setting_sources.h"
#include "poscomm/util/util.h"

namespace poscomm {

constexpr int kTenMinutesMs = 10 * 60 * 1000;

// The row order is also the index into Loading::waitDecided. Change kWaitSettingCount together
// with the rows: missing rows would be zero-filled and leave null names.
const WaitSetting kWaitSettings[kWaitSettingCount] = {
    {"POSCOMM_CONNECT_TIMEOUT_MS", "connect_timeout_ms", &ExchangeTiming::connectLimitMs, 1,
     kTenMinutesMs, "connect limit per attempt"},
    {"POSCOMM_CONNECT_ATTEMPTS", "connect_attempts", &ExchangeTiming::connectAttempts, 1, 10,
     "connect attempts"},
    {"POSCOMM_CONNECT_PAUSE_MS", "connect_pause_ms", &ExchangeTiming::attemptPauseMs, 0,
     kTenMinutesMs, "pause after a failed attempt"},
    {"POSCOMM_SEND_TIMEOUT_MS", "send_timeout_ms", &ExchangeTiming::sendWaitMs, 1, kTenMinutesMs,
     "send wait"},
    {"POSCOMM_ANSWER_TIMEOUT_MS", "answer_timeout_ms", &ExchangeTiming::answerLimitMs, 1,
     kTenMinutesMs, "answer limit"},
};

namespace {

// Counts the terminator, so the longest usable value has 1023 characters.
constexpr size_t kMaxVariableLength = 1024;

// A whole decimal number of at most nine digits within the setting's range.
bool ReadWait(const char* text, size_t length, const WaitSetting& setting, int& value) {
    // Nine digits stop at 999999999, which fits even a 32-bit long, so the sum below cannot
    // overflow. A sign or blank fails the digit check, while leading zeros pass if the length
    // allows.
    if (length == 0 || length > 9) return false;
    long number = 0;
    for (size_t i = 0; i < length; ++i) {
        if (!IsDecimalDigit(text[i])) return false;
        number = number * 10 + (text[i] - '0');
    }
    if (number < setting.lowest || number > setting.highest) return false;
    value = static_cast<int>(number);
    return true;
}

// Takes a wait's value, or its default when the text is no usable value.
void SetWait(LibrarySettings& settings, const WaitSetting& setting, const char* name,
             const char* text, size_t length) {
    int value = 0;
    if (ReadWait(text, length, setting, value)) {
        settings.timing.*setting.field = value;
    } else {
        // Resetting matters when a name occurs twice in the file: after send_timeout_ms 5000, a
        // second line with 0 is below the lowest 1 and brings back the default, not 5000.
        settings.timing.*setting.field = ExchangeTiming{}.*setting.field;
        // Only the pointer is kept, so name must outlive the settings; callers pass the static
        // texts of kWaitSettings.
        settings.ignored.push_back(name);
    }
}

// Takes the name of a kernel set that this processor runs; any other text
// is ignored and the widest set stays.
void SetCipherKernel(LibrarySettings& settings, const char* name, const char* text, size_t length) {
    CipherKernels kernels[kMaxCipherKernels];
    const int count = AvailableCipherKernels(kernels, kMaxCipherKernels);
    for (int i = 0; i < count; ++i) {
        if (std::strlen(kernels[i].name) == length &&
            std::memcmp(kernels[i].name, text, length) == 0) {
            settings.cipherKernel = kernels[i].name;
            return;
        }
    }
    settings.cipherKernel.clear();
    settings.ignored.push_back(name);
}

// What the environment decided; the key file decides the rest.
struct Loading {
    LibrarySettings* settings;
    bool waitDecided[kWaitSettingCount];
    bool traceDecided;
    bool cipherKernelDecided;
};

void TakeFileLine(void* context, const char* name, size_t nameLength, const char* value,
                  size_t valueLength) {
    auto& loading = *static_cast<Loading*>(context);
    LibrarySettings& settings = *loading.settings;
    for (int i = 0; i < kWaitSettingCount; ++i) {
        const WaitSetting& setting = kWaitSettings[i];
        if (!loading.waitDecided[i] && IsSettingName(name, nameLength, setting.fileName))
            SetWait(settings, setting, setting.fileName, value, valueLength);
    }
    if (!loading.traceDecided && IsSettingName(name, nameLength, kTraceFileName)) {
        settings.tracePath.assign(value, valueLength);
        if (valueLength >= kMaxVariableLength) {
            settings.tracePath.clear();
            settings.ignored.push_back(kTraceFileName);
        }
    }
    if (!loading.cipherKernelDecided && IsSettingName(name, nameLength, kCipherKernelFileName))
        SetCipherKernel(settings, kCipherKernelFileName, value, valueLength);
}

}  // namespace

LibrarySettings LoadLibrarySettings(const std::string& defaultKeyFile) {
    LibrarySettings settings;
    Loading loading{&settings, {}, false, false};

    bool keyDecided[kKeyValueCount] = {};
    settings.keys = KeySettingsFromEnvironment(keyDecided);
    std::vector<char> value(kMaxVariableLength);
    for (int i = 0; i < kWaitSettingCount; ++i) {
        const WaitSetting& setting = kWaitSettings[i];
        loading.waitDecided[i] = ReadEnvironmentVariable(setting.variable, value);
        if (loading.waitDecided[i])
            SetWait(settings, setting, setting.variable, value.data(), std::strlen(value.data()));
    }
    loading.traceDecided = ReadEnvironmentVariable(kTraceVariable, value);
    if (loading.traceDecided) {
        settings.tracePath = value.data();
        if (settings.tracePath.empty()) settings.ignored.push_back(kTraceVariable);  // too long
    }
    loading.cipherKernelDecided = ReadEnvironmentVariable(kCipherKernelVariable, value);
    if (loading.cipherKernelDecided)
        SetCipherKernel(settings, kCipherKernelVariable, value.data(), std::strlen(value.data()));

    settings.keyFile = KeyFilePath(defaultKeyFile);
    if (settings.keyFile.empty()) return settings;
    std::vector<char> contents;
    settings.keyFileRead = ReadSettingsFile(settings.keyFile, kMaxKeyFileSize, contents);
    if (settings.keyFileRead) {
        TakeUndecidedKeys(settings.keys, keyDecided,
                          ParseKeyFileText(contents.data(), contents.size()));
        ForEachSettingLine(contents.data(), contents.size(), TakeFileLine, &loading);
    }
    SecureWipe(contents.data(), contents.size());
    return settings;
}

const LibrarySettings& GetLibrarySettings() {
    // Built once, on first use, and never destroyed, so that a call made
    // while the process winds down still finds it.
    static const LibrarySettings* const settings = [] {
        const std::string folder = LibraryFolder();
        // An unknown folder passes on an empty path, not the bare file name, which would be looked
        // up in the working directory.
        auto* loaded = new LibrarySettings(
            LoadLibrarySettings(folder.empty() ? folder : folder + kKeyFileName));
        // Takes the object as a parameter because calling GetLibrarySettings here would re-enter
        // the static's initialisation, which is undefined behaviour.
        TraceConfiguration(*loaded);
        return loaded;
    }();
    return *settings;
}

const char* ConfiguredCipherKernelName() {
    return GetLibrarySettings().cipherKernel.c_str();
}

// The view is taken once, from settings that are neither changed nor destroyed.
const LibraryKeys& GetLibraryKeys() {
    static const LibraryKeys keys = GetLibrarySettings().keys.View();
    return keys;
}

void TraceConfiguration(const LibrarySettings& settings) {
    const char* path = settings.tracePath.c_str();
    if (path[0] == '\0') return;
    constexpr const char* kName = "configuration";
    CallTrace::Write(path, kName, "key file %s (%s)",
                     settings.keyFile.empty() ? "-" : settings.keyFile.c_str(),
                     settings.keyFileRead ? "read" : "not read");
    const LibraryKeys keys = settings.keys.View();
    auto state = [](const char* value) { return value != nullptr ? "set" : "missing"; };
    CallTrace::Write(
        path, kName, "cipher_phrase_24 %s, cipher_phrase_12 %s, envelope_default_key %s",
        state(keys.cipherPhrase24), state(keys.cipherPhrase12), state(keys.envelopeDefaultKey));
    const ExchangeTiming& t = settings.timing;
    CallTrace::Write(path, kName,
                     "connect limit %d ms, %d attempts, pause %d ms, send wait %d ms, answer "
                     "limit %d ms",
                     t.connectLimitMs, t.connectAttempts, t.attemptPauseMs, t.sendWaitMs,
                     t.answerLimitMs);
    CallTrace::Write(path, kName, "cipher kernels %s%s",
                     ChooseCipherKernels(settings.cipherKernel.c_str()).name,
                     settings.cipherKernel.empty() ? "" : " (as set)");
    for (const char* name : settings.ignored) {
        const WaitSetting* wait = nullptr;
        for (const WaitSetting& w : kWaitSettings)
            if (std::strcmp(name, w.variable) == 0 || std::strcmp(name, w.fileName) == 0) wait = &w;
        if (wait != nullptr) {
            CallTrace::Write(
                path, kName, "%s ignored: not a whole number from %d to %d; %s: default %d kept",
                name, wait->lowest, wait->highest, wait->meaning, ExchangeTiming{}.*wait->field);
        } else if (std::strcmp(name, kCipherKernelVariable) == 0 ||
                   std::strcmp(name, kCipherKernelFileName) == 0) {
            CallTrace::Write(path, kName,
                             "%s ignored: not a kernel set that this processor runs; the widest "
                             "kept",
                             name);
        } else {
            CallTrace::Write(path, kName, "%s ignored: too long", name);
        }
    }
}

}  // namespace poscomm
