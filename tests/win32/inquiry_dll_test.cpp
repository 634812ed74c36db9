// The KOI and VFT exports of poscomm.dll as a caller sees them: loaded by
// name, found by their undecorated names, and run against the host simulator
// whose port POSHOST_PORT names (its built-in campaign and plan tables).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "poscomm/api/poscomm.h"
#include "tests/win32/dll_test_support.h"

namespace {

using poscomm_test::Check;
using poscomm_test::Find;

// Counts as one check and prints both texts only when they differ. A char buffer passed here is
// read up to its first zero, so it must be terminated.
void Same(const std::string& got, const std::string& expected, const char* what) {
    Check(got == expected, what);
    if (got != expected)
        std::printf("     got \"%s\", expected \"%s\"\n", got.c_str(), expected.c_str());
}

// The text must not be longer than width: the subtraction is unsigned and would wrap to a huge
// count.
std::string Padded(const std::string& text, size_t width) {
    return text + std::string(width - text.size(), ' ');
}

// The buffers of one VFT call, all empty at first. instnumber and InstNumber differ only in case
// but are two arguments: the first carries the caller's count in, the second takes the answer's.
// hostlogkey and authcode are filled by a sale and handed back in for its reversal.
struct VFTAnswer {
    char instnumber[3] = {};
    char hostlogkey[25] = {};
    char authcode[7] = {};
    char ApprovedCode[2] = {};
    char InstNumber[3] = {};
    char InstAmount[13] = {};
    char Point[10] = {};
    char PointTL[13] = {};
    char TPPoint[10] = {};
    char TPPointTL[13] = {};
    char VFTAmount[13] = {};
    char VFTRate[7] = {};
    char VFTDayCount[5] = {};
    char ResponseCode[5] = {};
    char ResponseText[2046] = {};
};

constexpr char kHost[] = "127.0.0.1";
constexpr char kKey[] = "127.0.0.1";
constexpr char kMid[] = "1234567890";
constexpr char kTid[] = "12345678";
constexpr char kCard[] = "4938410000003004";  // three campaigns

}  // namespace

// Returns 0 when every check passed, 1 when one failed, and 77 when no simulator port is given, so
// a run without transactions can be told from a pass.
int main() {
    HMODULE dll = LoadLibraryA("poscomm.dll");
    Check(dll != nullptr, "LoadLibraryA(\"poscomm.dll\")");
    if (dll == nullptr) return 1;
    // decltype only takes the function's type from the header, calling convention included;
    // nothing is linked against the export.
    auto koi = Find<decltype(&Qel_KOIInquiryTransaction)>(dll, "Qel_KOIInquiryTransaction");
    auto vft = Find<decltype(&Qel_VFTTransaction_KOI)>(dll, "Qel_VFTTransaction_KOI");
    auto vftPlain = Find<decltype(&Qel_VFTTransaction)>(dll, "Qel_VFTTransaction");
    // A 32-bit stdcall name carries the size of its arguments: 20 pointers of 4 bytes make the 80.
    Check(GetProcAddress(dll, "_Qel_KOIInquiryTransaction@80") == nullptr, "no decorated names");
    // Stops before the first call, because Find returns null for a missing export.
    if (poscomm_test::Failures() != 0) return 1;

    const char* port = std::getenv("POSHOST_PORT");
    if (port == nullptr || port[0] == '\0') {
        std::printf("no POSHOST_PORT: transactions not run\n");
        return 77;
    }

    {
        char approved[2] = {}, count[4] = "X", code[5] = {}, text[2046] = {};
        char r[10][121];
        // Filled with "X" so that an empty slot after the call proves the export cleared it.
        for (auto& record : r) std::strcpy(record, "X");
        const int result = koi(kHost, kKey, port, kMid, kTid, kCard, approved, count, r[0], r[1],
                               r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9], code, text);
        // 100 says that the exchange completed, not that the host approved: the refusal 0088 in
        // the fault table below comes with 100 as well.
        Check(result == 100, "KOI inquiry completes");
        Same(approved, "1", "KOI approved");
        Same(count, "3", "three campaigns");
        // The letter and 119 padded characters make 120, which fills a 121-byte record up to its
        // terminator.
        Same(r[0], "A" + Padded("SUBAT KAMPANYASI: 3 EXTRA INSTALMENTS ON ELECTRONICS", 119),
             "first campaign, national letter restored");
        Same(r[1], "B" + Padded("SUBAT KAMPANYASI: DOUBLE POINTS AT PARTNER FUEL STATIONS", 119),
             "second campaign");
        Same(r[2], "C" + Padded("SUBAT KAMPANYASI: 10 PERCENT BACK ON BOOKS", 119),
             "third campaign");
        bool restEmpty = true;
        for (int k = 3; k < 10; ++k) restEmpty = restEmpty && r[k][0] == '\0';
        Check(restEmpty, "slots 4 to 10 empty");
    }
    {
        char approved[2] = {}, count[4] = {}, code[5] = {}, text[2046] = {};
        char r[10][121] = {};
        koi(kHost, kKey, port, kMid, kTid, "4938410000000026", approved, count, r[0], r[1], r[2],
            r[3], r[4], r[5], r[6], r[7], r[8], r[9], code, text);
        Same(text, "0088 NO CAMPAIGN FOR THIS CARD", "KOI refusal text");
        Same(code, "0088", "KOI refusal code");
    }

    {
        // The answer in two segments is read whole; a wrong LRC and another
        // echoed sequence number are refused.
        struct FaultCase {
            const char* card;
            int result;
            const char* text;
            const char* what;
        };
        // The card number selects how the simulator misbehaves. An answer that arrives in pieces
        // still completes with its text, while the two refused ones leave the text empty.
        const FaultCase faults[] = {
            {"4938410000009035", 100, "0088 NO CAMPAIGN FOR THIS CARD", "answer in two segments"},
            {"4938410000009043", 103, "", "wrong LRC gives 103"},
            {"4938410000008003", 301, "", "another sequence number gives 301"},
        };
        for (const FaultCase& f : faults) {
            char approved[2] = {}, count[4] = {}, code[5] = {}, text[2046] = {};
            char r[10][121] = {};
            const int result =
                koi(kHost, kKey, port, kMid, kTid, f.card, approved, count, r[0], r[1], r[2], r[3],
                    r[4], r[5], r[6], r[7], r[8], r[9], code, text);
            Check(result == f.result, f.what);
            Same(text, f.text, f.what);
        }
    }

    {
        // A port above the last one never dials: cut to 16 bits it would be
        // poshost's own port.
        const std::string beyond = std::to_string(std::atoi(port) + 65536);
        char approved[2] = {}, count[4] = {}, code[5] = {}, text[2046] = {};
        char r[10][121] = {};
        const int result =
            koi(kHost, kKey, beyond.c_str(), kMid, kTid, "4938410000000026", approved, count, r[0],
                r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9], code, text);
        // With poshost on port 5000 the text passed is 70536, whose low 16 bits are 5000 again, so
        // a cut port would have reached the simulator and completed.
        Check(result == 113, "a port above 65535 gives 113");
    }

    // VF06, 1200.00 in 6: total 1218.00, instalment 203.00, 1.50 %, 45 days.
    VFTAnswer q;
    // The requested number of instalments goes in through the buffer, so it has to be set before
    // the call.
    std::strcpy(q.instnumber, "6");
    int result = vftPlain(kHost, kKey, port, kMid, kTid, "3", kCard, "", "", "", "VF06", "120000",
                          "", q.instnumber, "", q.hostlogkey, q.authcode, q.ApprovedCode,
                          q.InstNumber, q.InstAmount, q.Point, q.PointTL, q.TPPoint, q.TPPointTL,
                          q.VFTAmount, q.VFTRate, q.VFTDayCount, q.ResponseCode, q.ResponseText);
    Check(result == 100, "VFT inquiry completes");
    // Amounts are in hundredths: 6 x 203.00 = 1218.00. An inquiry gives its figures at fixed width
    // with leading zeros, so 203.00 reads 000000020300, the rate of 1.50 reads 000150 and 45 days
    // read 0045.
    Same(std::string(q.ApprovedCode) + " " + q.InstNumber + " " + q.InstAmount + " " + q.VFTAmount +
             " " + q.VFTRate + " " + q.VFTDayCount,
         "1 06 000000020300 000000121800 000150 0045", "VFT plan quoted");

    VFTAnswer s;
    std::strcpy(s.instnumber, "6");
    result =
        vft(kHost, kKey, port, kMid, kTid, "0", kCard, "3012", "123", "", "VF06", "120000", "TL",
            s.instnumber, "ORDER-DLL-00000000000001", "2", s.hostlogkey, s.authcode, s.ApprovedCode,
            s.InstNumber, s.InstAmount, s.Point, s.PointTL, s.TPPoint, s.TPPointTL, s.VFTAmount,
            s.VFTRate, s.VFTDayCount, s.ResponseCode, s.ResponseText);
    Check(result == 100, "VFT sale completes");
    // The same plan as the inquiry quoted, but a sale gives the figures without their leading
    // zeros.
    Same(std::string(s.ApprovedCode) + " " + s.InstNumber + " " + s.InstAmount + " " + s.VFTAmount +
             " " + s.VFTRate + " " + s.VFTDayCount,
         "1 6 20300 121800 150 45", "VFT sale approved with its plan");
    Check(std::strlen(s.hostlogkey) == 18 && std::strlen(s.authcode) == 6, "sale codes");

    // The copy carries the sale's hostlogkey, authcode and instnumber into the reversal, which
    // names the sale by them while card, amount and currency go empty.
    VFTAnswer r = s;
    result = vft(kHost, kKey, port, kMid, kTid, "1", "", "", "", "", "", "", "", r.instnumber, "",
                 "", r.hostlogkey, r.authcode, r.ApprovedCode, r.InstNumber, r.InstAmount, r.Point,
                 r.PointTL, r.TPPoint, r.TPPointTL, r.VFTAmount, r.VFTRate, r.VFTDayCount,
                 r.ResponseCode, r.ResponseText);
    Check(result == 100 && std::strcmp(r.ApprovedCode, "1") == 0, "VFT sale reversed");

    // Starts from empty buffers, so an ApprovedCode that is still empty shows that the refused
    // call wrote nothing there.
    VFTAnswer k;
    result = vft(kHost, kKey, port, kMid, kTid, "4", kCard, "", "", "", "", "", "", k.instnumber,
                 "", "", k.hostlogkey, k.authcode, k.ApprovedCode, k.InstNumber, k.InstAmount,
                 k.Point, k.PointTL, k.TPPoint, k.TPPointTL, k.VFTAmount, k.VFTRate, k.VFTDayCount,
                 k.ResponseCode, k.ResponseText);
    Check(result == 182 && k.ApprovedCode[0] == '\0', "vftkind 4 gives 182 and touches nothing");

    std::printf("%d failed\n", poscomm_test::Failures());
    // Reduced to 0 or 1, so the number of failures can never be mistaken for the 77 of a run
    // without a port.
    return poscomm_test::Failures() == 0 ? 0 : 1;
}
