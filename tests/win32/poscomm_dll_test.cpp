// poscomm.dll as a caller sees it: loaded by name, every export found by its
// undecorated name, the paired names at one address, and transactions run
// against the host simulator whose port POSHOST_PORT names.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "poscomm/api/poscomm.h"
#include "tests/win32/dll_test_support.h"

namespace {

using poscomm_test::Answer;
using poscomm_test::Check;
using poscomm_test::Find;

// Every name the library exports, with its decorated stdcall form, which
// must not be exported.
struct ExportName {
    const char* name;
    // The number after @ is the size of the arguments in bytes: @124 stands for 31 arguments of
    // four bytes, as in 32-bit stdcall.
    const char* decorated;
};
// Paired names must carry the same byte count, 44 for the card reversals and 56 for the point
// reversals: a stdcall function removes its own arguments, so one address can serve one argument
// size only.
const ExportName kExportNames[] = {
    {"Qel_CCTransaction", "_Qel_CCTransaction@124"},
    {"Qel_CCTransaction_KOI", "_Qel_CCTransaction_KOI@128"},
    {"Qel_CCExTransaction", "_Qel_CCExTransaction@124"},
    {"Qel_CCExTransaction_KOI", "_Qel_CCExTransaction_KOI@152"},
    {"Qel_CCReturn", "_Qel_CCReturn@72"},
    {"Qel_CCReversal", "_Qel_CCReversal@44"},
    {"Qel_Reversal2", "_Qel_Reversal2@44"},
    {"Qel_PointTransaction", "_Qel_PointTransaction@80"},
    {"Qel_PointReturn", "_Qel_PointReturn@64"},
    {"Qel_PointReversal", "_Qel_PointReversal@56"},
    {"Qel_Reversal3", "_Qel_Reversal3@56"},
    {"Qel_Return", "_Qel_Return@64"},
    {"Qel_VFTTransaction_KOI", "_Qel_VFTTransaction_KOI@120"},
    {"Qel_VFTTransaction", "_Qel_VFTTransaction@116"},
    {"Qel_KOIInquiryTransaction", "_Qel_KOIInquiryTransaction@80"},
};

// The file's version resource says 2.3.4, in figures and in words.
void CheckVersionResource(HMODULE dll) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(dll, path, sizeof path);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    std::string data(size, '\0');
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    const bool read = size > 0 && GetFileVersionInfoA(path, 0, size, &data[0]) &&
                      VerQueryValueA(&data[0], "\\", reinterpret_cast<void**>(&fixed), &length);
    Check(read, "poscomm.dll has a version resource");
    if (!read) return;
    Check(fixed->dwFileVersionMS == 0x00020003u && fixed->dwFileVersionLS == 0x00040000u,
          "file version 2.3.4.0");
    Check(fixed->dwProductVersionMS == 0x00020003u && fixed->dwProductVersionLS == 0x00040000u,
          "product version 2.3.4.0");
    for (const char* name : {"FileVersion", "ProductVersion"}) {
        char* value = nullptr;
        const std::string query = std::string("\\StringFileInfo\\040904B0\\") + name;
        const bool found =
            VerQueryValueA(&data[0], query.c_str(), reinterpret_cast<void**>(&value), &length) &&
            std::strcmp(value, "2.3.4") == 0;
        Check(found, (std::string(name) + " text 2.3.4").c_str());
    }
}

}  // namespace

int main() {
    HMODULE dll = LoadLibraryA("poscomm.dll");
    Check(dll != nullptr, "LoadLibraryA(\"poscomm.dll\")");
    if (dll == nullptr) return 1;

    // The version that requests carry comes from the DLL's own string table.
    char version[16] = {};
    Check(LoadStringA(dll, 102, version, sizeof version) > 0 && std::strcmp(version, "2.3.4") == 0,
          "string resource 102 holds 2.3.4");
    CheckVersionResource(dll);

    for (const ExportName& e : kExportNames) {
        Find<FARPROC>(dll, e.name);
        Check(GetProcAddress(dll, e.decorated) == nullptr,
              (std::string("not exported: ") + e.decorated).c_str());
    }
    Check(GetProcAddress(dll, "Qel_CCReversal") == GetProcAddress(dll, "Qel_Reversal2"),
          "Qel_Reversal2 is Qel_CCReversal");
    Check(GetProcAddress(dll, "Qel_PointReversal") == GetProcAddress(dll, "Qel_Reversal3"),
          "Qel_Reversal3 is Qel_PointReversal");

    auto sale = Find<decltype(&Qel_CCTransaction)>(dll, "Qel_CCTransaction");
    auto reversal = Find<decltype(&Qel_Reversal2)>(dll, "Qel_Reversal2");
    auto points = Find<decltype(&Qel_PointTransaction)>(dll, "Qel_PointTransaction");
    auto nothing = Find<decltype(&Qel_Return)>(dll, "Qel_Return");
    if (poscomm_test::Failures() != 0) return 1;

    Check(nothing("", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "") == 0,
          "Qel_Return returns 0");

    const char* port = std::getenv("POSHOST_PORT");
    const char* keyList = std::getenv("POSHOST_MERCHANT_KEYS");
    if (port == nullptr || port[0] == '\0' || keyList == nullptr) {
        std::printf("no POSHOST_PORT and POSHOST_MERCHANT_KEYS: transactions not run\n");
        return poscomm_test::Failures() == 0 ? 77 : 1;
    }

    // Plain mode keyed by the terminal's own address, then the envelope.
    for (const char* ownip : {"127.0.0.1", keyList}) {
        Answer a;
        const int result = sale(
            ownip, "127.0.0.1", port, "1234567890", "12345678", "4000000000000002", "3012", "1500",
            "TL", a.authcode, "5", "123", "0", "ORDER-000000000000000001", a.ApprovedCode,
            a.ResponseText, a.ResponseCode, a.hostlogkey, "001", "00", "000000", a.InstNumber,
            a.InstAmount, "", "", "", "", a.Point, a.PointTL, a.TPPoint, a.TPPointTL);
        std::printf("     sale with key %s: %d, approved %s, %s\n",
                    std::strchr(ownip, ',') ? "list" : "address", result, a.ApprovedCode,
                    a.ResponseText);
        Check(result == 100 && std::strcmp(a.ApprovedCode, "1") == 0, "sale approved");
        Check(std::strlen(a.hostlogkey) == 18, "sale carries a host log key");

        Answer r;
        const int reversed =
            reversal(ownip, "127.0.0.1", port, "1234567890", "12345678", "002", a.hostlogkey, "5",
                     r.ApprovedCode, r.ResponseText, r.ResponseCode);
        Check(reversed == 100 && std::strcmp(r.ApprovedCode, "1") == 0,
              "sale reversed through Qel_Reversal2");
    }

    Answer p;
    const int inquiry =
        points("127.0.0.1", "127.0.0.1", port, "1234567890", "12345678", "PNTI", "4000000000000002",
               "3012", "0", "TL", "ORDER-000000000000000002", p.ApprovedCode, p.ResponseText,
               p.ResponseCode, p.hostlogkey, "003", p.Point, p.PointTL, p.TPPoint, p.TPPointTL);
    Check(inquiry == 100, "point inquiry completes");

    Answer n;
    Check(
        sale("127.0.0.1", "127.0.0.1", port, "1234567890", "12345678", "4000000000000002", "3012",
             nullptr, "TL", n.authcode, "5", "123", "0", "ORDER-000000000000000003", n.ApprovedCode,
             n.ResponseText, n.ResponseCode, n.hostlogkey, "004", "00", "000000", n.InstNumber,
             n.InstAmount, "", "", "", "", n.Point, n.PointTL, n.TPPoint, n.TPPointTL) == 137,
        "a null amount gives 137");

    // A port that does not exist is refused before anything is dialled.
    Answer big;
    Check(sale("127.0.0.1", "127.0.0.1", "70000", "1234567890", "12345678", "4000000000000002",
               "3012", "1500", "TL", big.authcode, "5", "123", "0", "ORDER-000000000000000004",
               big.ApprovedCode, big.ResponseText, big.ResponseCode, big.hostlogkey, "005", "00",
               "000000", big.InstNumber, big.InstAmount, "", "", "", "", big.Point, big.PointTL,
               big.TPPoint, big.TPPointTL) == 135,
          "port 70000 gives 135");

    // A reversal trims its reference in the caller's buffer.
    Answer o;
    Check(
        sale("127.0.0.1", "127.0.0.1", port, "1234567890", "12345678", "4000000000000002", "3012",
             "1100", "TL", o.authcode, "5", "123", "0", "ORDER-DLL-TRIM-000000001", o.ApprovedCode,
             o.ResponseText, o.ResponseCode, o.hostlogkey, "006", "00", "000000", o.InstNumber,
             o.InstAmount, "", "", "", "", o.Point, o.PointTL, o.TPPoint, o.TPPointTL) == 100,
        "sale by order id completes");
    char byOrderId[] = "  ORDER-DLL-TRIM-000000001  ";
    Answer ro;
    Check(reversal("127.0.0.1", "127.0.0.1", port, "1234567890", "12345678", "007", byOrderId, "5",
                   ro.ApprovedCode, ro.ResponseText, ro.ResponseCode) == 100 &&
              std::strcmp(ro.ApprovedCode, "1") == 0,
          "sale reversed by its blank-padded order id");
    Check(std::strcmp(byOrderId, "ORDER-DLL-TRIM-000000001") == 0, "reference trimmed in place");
    char refused[] = " 12345 ";
    Check(reversal("127.0.0.1", "127.0.0.1", port, "1234567890", "12345678", "008", refused, "5",
                   ro.ApprovedCode, ro.ResponseText, ro.ResponseCode) == 132 &&
              std::strcmp(refused, "12345") == 0,
          "a refused reference stays trimmed");

    // An approved point return clears the host log key it was given.
    auto pointReturn = Find<decltype(&Qel_PointReturn)>(dll, "Qel_PointReturn");
    Answer u;
    Check(points("127.0.0.1", "127.0.0.1", port, "1234567890", "12345678", "PNTU",
                 "4000000000000002", "3012", "100", "TL", "ORDER-000000000000000005",
                 u.ApprovedCode, u.ResponseText, u.ResponseCode, u.hostlogkey, "009", u.Point,
                 u.PointTL, u.TPPoint, u.TPPointTL) == 100 &&
              std::strlen(u.hostlogkey) == 18,
          "point usage approved");
    Answer pr;
    Check(pointReturn("127.0.0.1", "127.0.0.1", port, "1234567890", "12345678", "010", u.hostlogkey,
                      "100", "TL", pr.ApprovedCode, pr.ResponseText, pr.ResponseCode, pr.Point,
                      pr.PointTL, pr.TPPoint, pr.TPPointTL) == 100 &&
              std::strcmp(pr.ApprovedCode, "1") == 0,
          "point return approved");
    Check(u.hostlogkey[0] == '\0', "the point return cleared the host log key");

    // A host text shorter than its field ends at the frame's ETX.
    Answer t;
    Check(
        sale("127.0.0.1", "127.0.0.1", port, "1234567890", "12345678", "4938410000008011", "3012",
             "1500", "TL", t.authcode, "5", "123", "0", "ORDER-000000000000000006", t.ApprovedCode,
             t.ResponseText, t.ResponseCode, t.hostlogkey, "011", "00", "000000", t.InstNumber,
             t.InstAmount, "", "", "", "", t.Point, t.PointTL, t.TPPoint, t.TPPointTL) == 100 &&
            std::strcmp(t.ResponseText, "0077 HOST IS CLOSED FOR THE DAY") == 0,
        "a short host text without the frame's ETX and LRC");

    FreeLibrary(dll);
    std::printf("%d failure(s)\n", poscomm_test::Failures());
    return poscomm_test::Failures() == 0 ? 0 : 1;
}
