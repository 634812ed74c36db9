#ifndef POSAUTO_ANSWER_TEXT_H
#define POSAUTO_ANSWER_TEXT_H

// The text rules that the automation class applies to its answer fields.

#include <cstddef>
#include <string>

namespace poscomm {

// The fixed-width rule: the first `width` characters of `value`, padded on the
// right with spaces to exactly `width`.
std::string FixedWidth(const std::string& value, size_t width);

// The part of `text` before its first NUL, without leading and trailing
// spaces (only U+0020; tabs stay).
std::string CleanField(const std::string& text);

// A fresh sequence number "001" to "999" from a per-thread generator seeded
// once; the process's rand() state is never touched.
std::string Random3Digits();

// Overwrites the text's characters before it is released.
void WipeText(std::string& text);
void WipeBytes(void* bytes, size_t count);

}  // namespace poscomm

#endif
