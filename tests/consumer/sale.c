/* A sale through poscomm, and its answer: the program of the README.
 *   sale HOST PORT        (merchant 1234567890, terminal 12345678, a test card)
 * Exit status: 0 approved, 1 declined, 2 no exchange. */
#include <poscomm/poscomm.h>
#include <stdio.h>

int main(int argc, char** argv) {
    const char* host = argc > 1 ? argv[1] : "127.0.0.1";
    const char* port = argc > 2 ? argv[2] : "7000";
    char authcode[7] = "", hostlogkey[19] = "", approved[2] = "", text[101] = "", code[5] = "";
    char instNumber[3], instAmount[13], point[10], pointTL[13], tpPoint[10], tpPointTL[13];
    int rc = Qel_CCTransaction("127.0.0.1", host, port, "1234567890", "12345678",
                               "4938410000000018", "3012", "000000015000", "TL", authcode,
                               "5" /* sale */, "123", "00", "ORDER-000000000000000001", approved,
                               text, code, hostlogkey, "001", "00", "000000", instNumber,
                               instAmount, "", "", "", "", point, pointTL, tpPoint, tpPointTL);
    if (rc != 100) {
        printf("no exchange: result %d\n", rc);
        return 2;
    }
    if (approved[0] != '1') {
        printf("declined %s: %s\n", code, text);
        return 1;
    }
    printf("approved, authorisation %s, host log key %s\n", authcode, hostlogkey);
    return 0;
}
