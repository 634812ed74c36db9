#ifndef POSAUTO_COM_ANSI_TEXT_H
#define POSAUTO_COM_ANSI_TEXT_H

// Texts cross between COM's BSTR and the class's single-byte text in the
// system's default single-byte code page, one byte per character.

#include <windows.h>
// oleauto.h needs the types of windows.h.
#include <oleauto.h>

#include <string>

namespace poscomm {

// A null BSTR is an empty text. Throws std::bad_alloc when memory runs out.
std::string ToAnsi(BSTR text);

// Null when memory runs out.
BSTR ToBstr(const std::string& text);

}  // namespace poscomm

#endif
