/* poscomm.h as a C program includes it: the result constants and their
 * texts compile as C99 with every warning an error, and name the codes that
 * the exports return. Exit status 0 when every case holds. */
#include <stdio.h>
#include <string.h>

#include "poscomm/api/poscomm.h"

struct Case {
    int code;
    const char* text;
    const char* koiText;
};

static const struct Case kCases[] = {
    {QEL_RESULT_EXCHANGE_COMPLETED, "the exchange completed", "the exchange completed"},
    {QEL_RESULT_NO_CONNECTION, "no connection to the host after all attempts",
     "no connection to the host after all attempts"},
    {QEL_RESULT_INVALID_TID, "terminal number invalid",
     "terminal number or sequence number invalid"},
    {QEL_RESULT_INVALID_REQNO, "sequence number invalid", "card number invalid"},
    {QEL_RESULT_NOT_LAID_OUT, "the request could not be laid out",
     "the request could not be laid out"},
    {102, "unknown result code", "unknown result code"},
    {-1, "unknown result code", "unknown result code"},
};

int main(void) {
    int failures = 0;
    size_t i;
    for (i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
        const struct Case* c = &kCases[i];
        if (strcmp(QelResultText(c->code), c->text) != 0 ||
            strcmp(QelKoiInquiryResultText(c->code), c->koiText) != 0) {
            printf("FAIL %d: \"%s\" / \"%s\"\n", c->code, QelResultText(c->code),
                   QelKoiInquiryResultText(c->code));
            ++failures;
        }
    }
    if (QEL_RESULT_NOT_ENCIPHERED != 105 || QEL_RESULT_NO_ANSWER != 121 ||
        QEL_RESULT_INVALID_CCNO != 131 || QEL_RESULT_UNKNOWN_KIND != 188) {
        printf("FAIL: a constant has the wrong value\n");
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
