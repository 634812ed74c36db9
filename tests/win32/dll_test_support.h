#ifndef POSCOMM_TESTS_WIN32_DLL_TEST_SUPPORT_H
#define POSCOMM_TESTS_WIN32_DLL_TEST_SUPPORT_H

// What the DLL test programs share: one line per check, counted, an export
// looked up by its undecorated name, and the output buffers of a card or
// point transaction at the sizes a till passes.

#include <windows.h>

#include <cstdio>
#include <string>

namespace poscomm_test {

// The checks that failed so far in this program.
inline int& Failures() {
    static int failures = 0;
    return failures;
}

inline void Check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok) ++Failures();
}

// The export called name, checked to be there.
template <typename Function>
Function Find(HMODULE dll, const char* name) {
    FARPROC address = GetProcAddress(dll, name);
    Check(address != nullptr, name);
    return reinterpret_cast<Function>(reinterpret_cast<void*>(address));
}

struct Answer {
    char ApprovedCode[2] = {};
    char ResponseText[101] = {};
    char ResponseCode[5] = {};
    char authcode[7] = {};
    char hostlogkey[19] = {};
    char InstNumber[3] = {};
    char InstAmount[13] = {};
    char Point[10] = {};
    char PointTL[13] = {};
    char TPPoint[10] = {};
    char TPPointTL[13] = {};
};

}  // namespace poscomm_test

#endif
