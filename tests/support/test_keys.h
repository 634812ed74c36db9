#ifndef POSCOMM_TESTS_SUPPORT_TEST_KEYS_H
#define POSCOMM_TESTS_SUPPORT_TEST_KEYS_H

// Fake library keys for the test programs. The library reads its keys once
// per process, so every test program sets them through the environment
// before anything enciphers (test_main.cpp calls UseTestKeys()); child
// processes inherit them.

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif

#include "poscomm/cipher/cipher.h"

namespace poscomm {
namespace test {

constexpr const char* kTestPhrase24 = "TESTPHRASE-24-CHARACTERS";
constexpr const char* kTestPhrase12 = "TESTPHRASE12";
constexpr const char* kTestEnvelopeKey = "11,22,33,44,55,66,77,88";

// Sets (value not null) or removes an environment variable, for the C
// runtime and the process environment alike.
inline void SetVariable(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value != nullptr ? value : "");
    SetEnvironmentVariableA(name, value);
#else
    if (value != nullptr) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
#endif
}

inline void UseTestKeys() {
    SetVariable("POSCOMM_CIPHER_PHRASE_24", kTestPhrase24);
    SetVariable("POSCOMM_CIPHER_PHRASE_12", kTestPhrase12);
    SetVariable("POSCOMM_ENVELOPE_DEFAULT_KEY", kTestEnvelopeKey);
    GetLibraryKeys();  // fixes them for this process
}

}  // namespace test
}  // namespace poscomm

#endif
