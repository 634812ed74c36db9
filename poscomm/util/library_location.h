#ifndef POSCOMM_UTIL_LIBRARY_LOCATION_H
#define POSCOMM_UTIL_LIBRARY_LOCATION_H

#include <string>

namespace poscomm {

// The module (HMODULE on Windows, null elsewhere) that holds this code: the
// library itself, or the program when the code is linked into one.
void* LibraryModuleHandle();

// The folder of the file that holds this code, with a trailing separator;
// empty when it cannot be found.
std::string LibraryFolder();

}  // namespace poscomm

#endif
