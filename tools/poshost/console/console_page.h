#ifndef POSHOST_CONSOLE_CONSOLE_PAGE_H
#define POSHOST_CONSOLE_CONSOLE_PAGE_H

// The console's page, script and styles, compiled into the program from
// tools/poshost/console/page (console_page.cpp is made by the build).

#include <cstddef>
#include <string>

namespace poshost {

struct PageFile {
    const char* path;  // "/console.js"
    const char* type;  // its content type
    const unsigned char* bytes;
    std::size_t size;
};

// The file served at path ("/" is the page); null when there is none.
const PageFile* FindPageFile(const std::string& path);

}  // namespace poshost

#endif
