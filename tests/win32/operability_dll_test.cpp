// poscomm.dll's waits and trace as a till configures them: the settings in
// the environment before the first call, a host that drops connection
// requests given up after the configured connect limit, and the trace's
// lines, with the card masked and no key, against the host simulator whose
// port POSHOST_PORT names.
#include <winsock2.h>
// (a comment between them keeps the order when includes are sorted)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "poscomm/api/poscomm.h"
#include "tests/support/stand_in_host.h"  // winsock2.h before windows.h
#include "tests/win32/dll_test_support.h"

namespace {

using poscomm_test::Answer;
using poscomm_test::Check;

// The trace may show the first and last four digits of this number, as 4000********0002, but not
// the whole.
constexpr char kCard[] = "4000000000000002";
constexpr char kTrace[] = "operability_dll_test.trace";
// Small limits keep the run against the silent host to about a second.
constexpr int kLimitMs = 300, kPauseMs = 50;

// Gives an empty text if the file cannot be opened; each search for an expected line then fails.
std::string ReadTrace() {
    std::string text;
    std::FILE* file = std::fopen(kTrace, "rb");
    if (file == nullptr) return text;
    char chunk[512];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, n);
    std::fclose(file);
    return text;
}

}  // namespace

int main() {
    // The DLL reads its settings at its first call, from the process environment.
    DeleteFileA(kTrace);
    SetEnvironmentVariableA("POSCOMM_CONNECT_TIMEOUT_MS", std::to_string(kLimitMs).c_str());
    SetEnvironmentVariableA("POSCOMM_CONNECT_PAUSE_MS", std::to_string(kPauseMs).c_str());
    SetEnvironmentVariableA("POSCOMM_TRACE", kTrace);

    const char* port = std::getenv("POSHOST_PORT");
    const char* keyList = std::getenv("POSHOST_MERCHANT_KEYS");
    if (port == nullptr || port[0] == '\0' || keyList == nullptr) {
        std::printf("no POSHOST_PORT and POSHOST_MERCHANT_KEYS: nothing to run\n");
        return 77;
    }
    HMODULE dll = LoadLibraryA("poscomm.dll");
    Check(dll != nullptr, "LoadLibraryA(\"poscomm.dll\")");
    if (dll == nullptr) return 1;
    auto sale = reinterpret_cast<decltype(&Qel_CCTransaction)>(
        reinterpret_cast<void*>(GetProcAddress(dll, "Qel_CCTransaction")));
    Check(sale != nullptr, "Qel_CCTransaction found");
    if (sale == nullptr) return 1;
    auto run = [&](const char* ownip, const char* toPort, const char* orderid, Answer& a) {
        return sale(ownip, "127.0.0.1", toPort, "1234567890", "12345678", kCard, "3012", "1500",
                    "TL", a.authcode, "5", "123", "0", orderid, a.ApprovedCode, a.ResponseText,
                    a.ResponseCode, a.hostlogkey, "001", "00", "000000", a.InstNumber, a.InstAmount,
                    "", "", "", "", a.Point, a.PointTL, a.TPPoint, a.TPPointTL);
    };

    Answer plain, enveloped, lost;
    Check(run("127.0.0.1", port, "ORDER-OPERABILITY-000001", plain) == 100 &&
              std::strcmp(plain.ApprovedCode, "1") == 0,
          "plain sale approved");
    Check(run(keyList, port, "ORDER-OPERABILITY-000002", enveloped) == 100 &&
              std::strcmp(enveloped.ApprovedCode, "1") == 0,
          "enveloped sale approved");

    {
        poscomm_test::StandInHost silent(poscomm_test::StandInHost::NeverAccepts::Full);
        Check(silent.Silent(), "the silent host's accept queue is full");
        const DWORD start = GetTickCount();
        const int result = run("127.0.0.1", silent.Port(), "ORDER-OPERABILITY-000003", lost);
        const long ms = static_cast<long>(GetTickCount() - start);
        std::printf("     silent host: %d after %ld ms\n", result, ms);
        Check(result == 113, "a silent host gives 113");
        const long bound = 3 * (kLimitMs + kPauseMs);
        Check(ms >= 3 * kLimitMs && ms < bound + 700, "within 3 x (" + std::to_string(kLimitMs) +
                                                          " + " + std::to_string(kPauseMs) +
                                                          ") ms and a margin");
    }
    FreeLibrary(dll);

    const std::string trace = ReadTrace();
    for (const char* line :
         {"configuration: connect limit 300 ms, 3 attempts, pause 50 ms, send wait 10 ms",
          "Qel_CCTransaction: start: card transaction, trancode 5, card 4000********0002",
          "Qel_CCTransaction: mode plain", "Qel_CCTransaction: mode envelope",
          "Qel_CCTransaction: frame check: envelope read and deciphered",
          "Qel_CCTransaction: frame check: the LRC holds", "Qel_CCTransaction: result 100 after ",
          "Qel_CCTransaction: connect attempt 1 of 3: timed out after 3",
          "Qel_CCTransaction: connect attempt 3 of 3: timed out after 3",
          "Qel_CCTransaction: result 113 after "})
        Check(trace.find(line) != std::string::npos, std::string("the trace holds: ") + line);
    Check(trace.find(kCard) == std::string::npos, "the trace shows no card number");
    Check(trace.find(keyList) == std::string::npos, "the trace shows no key list");
    for (const char* variable : {"POSCOMM_CIPHER_PHRASE_24", "POSCOMM_CIPHER_PHRASE_12"}) {
        const char* phrase = std::getenv(variable);
        Check(phrase != nullptr && trace.find(phrase) == std::string::npos,
              std::string("the trace shows no ") + variable);
    }
    if (poscomm_test::Failures() != 0) std::printf("the trace:\n%s", trace.c_str());
    DeleteFileA(kTrace);
    std::printf("%d failure(s)\n", poscomm_test::Failures());
    return poscomm_test::Failures() == 0 ? 0 : 1;
}
