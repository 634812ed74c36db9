#ifndef POSCOMM_UTIL_UTIL_H
#define POSCOMM_UTIL_UTIL_H

// Shared helpers on 8-bit, zero-terminated texts. None allocates memory that
// outlives the call, keeps state between calls, or throws. Character classes
// are plain ASCII ranges, independent of the locale. Callers supply buffers
// large enough for what each function writes.

#include <cstddef>

namespace poscomm {

constexpr unsigned char kSTX = 0x02;
constexpr unsigned char kETX = 0x03;

// --- character classes -------------------------------------------------------
constexpr bool IsDecimalDigit(char c) {  // 0-9, whatever the locale
    return c >= '0' && c <= '9';
}
bool IsDigits(const char* text);         // non-empty, all 0-9
bool IsHexDigits(const char* text);      // non-empty, all 0-9 or A-F
bool IsAlnum(const char* text);          // all 0-9 A-Z a-z; empty passes
bool IsReferenceText(const char* text);  // all 0-9 A-Z a-z - . / \ _; empty passes
// shortest to longest characters (exactly count), all 0-9
bool IsDigitsOfLength(const char* text, std::size_t shortest, std::size_t longest);
inline bool IsDigitsOfLength(const char* text, std::size_t count) {
    return IsDigitsOfLength(text, count, count);
}

// --- standard conversions (locale-independent) ---------------------------------
// Skips leading white space, takes an optional sign and the digits up to the
// first other character; 0 when there are no digits.
long TextToInt(const char* text);
// Sign, digits, optional fraction and exponent, read the same way; 0 when none.
double TextToDouble(const char* text);

// --- copying and padding -------------------------------------------------------
void CopyN(char* destination, const char* source, size_t count);
void CopyBounded(char* destination, const char* source, size_t limit);
void StripLeading(char* text, char fill);
void PadLeft(char* text, size_t width, char fill);
void PadRight(char* text, size_t width, char fill);
void NormaliseBlanks(char* text);
// Removes blanks (the space character only) at both ends, in place; null: nothing.
void TrimBlanks(char* text);

// --- framing and checks --------------------------------------------------------
unsigned char ComputeLRC(const void* bytes, size_t count);
bool CheckLRC(const void* bytes, int count);
bool CheckLRCToEnd(const void* bytes, int span);
size_t UnframedLength(const char* text);
// Ends a text read from an answer at the frame's ETX: the ETX, the LRC and
// whatever follows them are not part of it. Nothing when there is none.
void EndAtFrameEnd(char* text);
int CheckAddressText(const char* text);  // 0 or 141

// --- numbers and texts ---------------------------------------------------------
// 0 to 10^digits - 1, from a per-thread generator seeded once from the system's
// entropy source; the process's rand() state is never touched.
int RandomNumber(int digits) noexcept;
int CalculatePoints(const char* base, const char* factor1, const char* factor2, const char* extra);
bool TransliterateTurkish(char* text);

// --- secrets -------------------------------------------------------------------
// Overwrites count bytes with zeros in a way the compiler cannot remove.
void SecureWipe(void* bytes, size_t count);

}  // namespace poscomm

#endif
