#ifndef POSCOMM_API_VERSION_TEXT_H
#define POSCOMM_API_VERSION_TEXT_H

namespace poscomm {

// The version that every card and point request and the envelope carry:
// " 2.3.4", the library's version left-padded with blanks to 6 characters.
// On Windows it comes from string resource 102 of the module, elsewhere from
// the build. Built once per process, on first use; afterwards only read.
const char* VersionText();

}  // namespace poscomm

#endif
