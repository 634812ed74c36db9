/*
 * Writes a caller's key text into a key area that holds two cipher keys. MarksOf picks three
 * characters of an address text, and the two personalising functions spread them over the Triple
 * DES and 3-Way keys; other key text is laid over both as it stands. The writers do not check the
 * text, so IsAddressText has to hold before MarksOf runs. Bytes that are not written keep their
 * earlier contents.
 */
#include "poscomm/cipher/key_formation.h"

#include <cstring>

#include "poscomm/cipher/cipher_context.h"
#include "poscomm/util/util.h"

namespace poscomm {

namespace {

int DigitValue(char c) {
    return c - '0';
}

// The three characters both personalisations take from the address text.
struct AddressMarks {
    char c1;
    char c2;
    char cl;
};

AddressMarks MarksOf(const char* text) {
    size_t length = std::strlen(text);
    size_t firstDot = std::strchr(text, '.') - text;  // 1, 2 or 3
    return {text[firstDot - 1], text[2 * firstDot - 1], text[length - 1]};
}

}  // namespace

bool IsAddressText(const char* text) {
    if (text == nullptr) return false;
    int parts = 0;
    const char* p = text;
    for (;;) {
        int digits = 0;
        while (IsDecimalDigit(*p)) {
            ++digits;
            ++p;
        }
        if (digits < 1 || digits > 3) return false;
        ++parts;
        if (*p == '\0') return parts == 4;
        if (*p != '.' || parts == 4) return false;
        ++p;
    }
}

void PersonaliseKey24(unsigned char* keyArea, const char* addressText) {
    const AddressMarks m = MarksOf(addressText);
    const int s = m.c1 > '6' ? 1 : 0;
    unsigned char* key = keyArea + kTripleDesKeyOffset;
    key[s == 1 ? 3 : 4] = static_cast<unsigned char>(m.c1);
    key[9 + s] = static_cast<unsigned char>(m.c2);
    key[15 + s] = static_cast<unsigned char>(m.c2);
    key[21 + s] = static_cast<unsigned char>(m.cl);
}

void PersonaliseKey12(unsigned char* keyArea, const char* addressText) {
    const AddressMarks m = MarksOf(addressText);
    unsigned char* key = keyArea + kThreeWayKeyOffset;  // offset -2 is key-area position 23
    // The writes can meet, so their order counts: with cl '8' the next line replaces this byte.
    key[DigitValue(m.cl)] = static_cast<unsigned char>(m.c2);
    key[8] = static_cast<unsigned char>(m.cl);
    int position;
    // When cl equals c2, that digit's own offset already holds c2, so c1 goes beside it: '7' gives
    // 5, '6' gives 7.
    if (m.cl != m.c2) {
        position = DigitValue(m.c2);  // -2 for the dot
    } else if (m.c2 > '6') {
        position = DigitValue(m.c2) - 2;
    } else {
        position = DigitValue(m.c2) + 1;
    }
    key[position] = static_cast<unsigned char>(m.c1);
    key[10] = static_cast<unsigned char>(m.c1);
}

void OverlayEnvelopeKey(unsigned char* keyArea, const char* keyText) {
    const size_t n = std::strlen(keyText);
    const size_t head = n < 24 ? n : 24;
    std::memcpy(keyArea + kTripleDesKeyOffset, keyText, head);
    if (n >= 12) {
        std::memcpy(keyArea + kThreeWayKeyOffset, keyText + n - 12, 12);
    } else {
        std::memcpy(keyArea + kThreeWayKeyOffset, keyText, n);
    }
}

}  // namespace poscomm
