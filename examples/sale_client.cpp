// A sale through the Linux class QELTarvixClass, and its answer.
//   sale_client HOST PORT MID TID CARD EXPIRY CVV2 AMOUNT
// libposauto.so loads libposcomm.so.2 at the first transaction (the loader's
// search, or the full path in POSAUTO_POSCOMM).
#include <iostream>
#include <string>

#include "posauto/qel_tarvix_class.h"

int main(int argc, char** argv) {
    if (argc < 9) {
        std::cerr << "usage: sale_client HOST PORT MID TID CARD EXPIRY CVV2 AMOUNT\n";
        return 2;
    }
    poscomm::QELTarvixClass pos;
    pos.SetHostIP(argv[1]);
    pos.SetPort(argv[2]);
    pos.SetMid(argv[3]);
    pos.SetTid(argv[4]);

    std::string result;
    try {
        result = pos.DoSaleTran(argv[5], argv[6], argv[7], "ORD-00000000000000000001", argv[8],
                                "TL", "00");
    } catch (const std::runtime_error& error) {
        std::cerr << "error: " << error.what() << '\n';  // poscomm could not be bound
        return 1;
    }
    std::cout << "result        " << result << "   (100: the exchange completed)\n"
              << "approved      " << pos.GetApprovedCode() << '\n'
              << "response code " << pos.GetResponseCode() << '\n'
              << "response text " << pos.GetResponseText() << '\n'
              << "authcode      " << pos.GetAuthcode() << '\n'
              << "host log key  " << pos.GetHostlogkey() << '\n';
    return result == "100" && pos.GetApprovedCode() == "1" ? 0 : 1;
}
