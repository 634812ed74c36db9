#ifndef POSCOMM_CIPHER_KEY_FORMATION_H
#define POSCOMM_CIPHER_KEY_FORMATION_H

// How the keys of one call are formed in the key area of a CCipherContext
// (positions 0-23 the Triple DES key, 25-36 the 3-Way key) from the base
// phrases and the caller's key text.

namespace poscomm {

// Four parts of 1 to 3 digits separated by dots (7 to 15 characters).
bool IsAddressText(const char* text);

// Message keys from an address text (IsAddressText must hold). With c1 the
// last character of the first part, c2 the character at 2i-1 (i the index of
// the first dot; a digit or the dot) and cl the last character of the text:
// PersonaliseKey24 writes c1 at 3 or 4 (3 when c1 is above '6'), c2 at
// 9 or 10 and 15 or 16, cl at 21 or 22 (the later one of each pair when c1
// is above '6').
void PersonaliseKey24(unsigned char* keyArea, const char* addressText);
// Then PersonaliseKey12 writes into the 3-Way key, at offsets from its start
// (d(x) = x - '0'): c2 at d(cl); cl at 8; c1 at d(c2), or, when cl equals c2,
// at d(c2) - 2 for c2 above '6' and d(c2) + 1 otherwise; c1 at 10. A dot as c2
// puts c1 at offset -2, the last byte of the Triple DES key.
void PersonaliseKey12(unsigned char* keyArea, const char* addressText);

// Envelope keys: the first min(n, 24) characters of the key text over the
// start of the Triple DES key; the last 12 characters over the 3-Way key, or,
// for a text shorter than 12, the whole text over its start. keyText is not
// empty.
void OverlayEnvelopeKey(unsigned char* keyArea, const char* keyText);

}  // namespace poscomm

#endif
