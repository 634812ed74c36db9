// A sale through poscomm.dll bound by name, as a Windows point-of-sale
// program binds it, and its answer.
//   sale_win32 HOST PORT MID TID CARD EXPIRY CVV2 AMOUNT
// poscomm.dll must be within reach (the program's folder, the current folder
// or PATH); its keys come from the environment or a poscomm.keys beside it.
// Build: i686-w64-mingw32-g++ -O2 -static -o sale_win32.exe sale_win32.cpp
//        (or cl /EHsc sale_win32.cpp; no import library is needed).
#include <windows.h>

#include <cstdio>

// Every export is stdcall, takes only 8-bit text pointers, returns an int.
typedef int(__stdcall* CCTransactionFn)(
    const char* ownip, const char* hostip, const char* port, const char* mid, const char* tid,
    const char* ccno, const char* expdate, const char* amount, const char* CurrencyCode,
    char* authcode, const char* trancode, const char* cvc, const char* instnumber,
    const char* orderid, char* ApprovedCode, char* ResponseText, char* ResponseCode,
    char* hostlogkey, const char* reqno, const char* multpoint, const char* extpoint,
    char* InstNumber, char* InstAmount, const char* ignored24, const char* ignored25,
    const char* ignored26, const char* ignored27, char* Point, char* PointTL, char* TPPoint,
    char* TPPointTL);

int main(int argc, char** argv) {
    if (argc < 9) {
        std::fprintf(stderr, "usage: sale_win32 HOST PORT MID TID CARD EXPIRY CVV2 AMOUNT\n");
        return 2;
    }
    HMODULE library = LoadLibraryA("poscomm.dll");
    if (!library) {
        std::fprintf(stderr, "poscomm.dll could not be loaded (error %lu)\n", GetLastError());
        return 2;
    }
    // Through void*: FARPROC is a function type of its own.
    CCTransactionFn transaction = reinterpret_cast<CCTransactionFn>(
        reinterpret_cast<void*>(GetProcAddress(library, "Qel_CCTransaction")));
    if (!transaction) {
        std::fprintf(stderr, "poscomm.dll has no export Qel_CCTransaction\n");
        return 2;
    }

    // Buffer sizes from poscomm.h, terminator included.
    char authcode[7] = "", hostlogkey[19] = "", approved[2] = "", text[101] = "", code[5] = "";
    char instNumber[3] = "", instAmount[13] = "", point[10] = "", pointTL[13] = "";
    char tpPoint[10] = "", tpPointTL[13] = "";
    int rc = transaction("127.0.0.1", argv[1], argv[2], argv[3], argv[4], argv[5], argv[6], argv[8],
                         "TL", authcode, "5" /* sale */, argv[7], "00", "ORD-00000000000000000001",
                         approved, text, code, hostlogkey, "001", "00", "000000", instNumber,
                         instAmount, "", "", "", "", point, pointTL, tpPoint, tpPointTL);
    std::printf("result        %d   (100: the exchange completed)\n", rc);
    std::printf("approved      %s\nresponse code %s\nresponse text %s\n", approved, code, text);
    std::printf("authcode      %s\nhost log key  %s\n", authcode, hostlogkey);
    FreeLibrary(library);
    return rc == 100 && approved[0] == '1' ? 0 : 1;
}
