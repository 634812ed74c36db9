/*
 * Builds the padded version text in a function-local static, so concurrent first callers wait for
 * a single construction and then share one pointer.
 */
#include "poscomm/api/version_text.h"

#include <cstring>

#include "poscomm/util/library_location.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace poscomm {
namespace {

constexpr int kVersionResourceId = 102;
constexpr size_t kVersionWidth = 6;

struct Version {
    char text[32] = {};

    Version() {
        char raw[sizeof text] = {};
#ifdef _WIN32
        if (LoadStringA(static_cast<HINSTANCE>(LibraryModuleHandle()), kVersionResourceId, raw,
                        sizeof raw) <= 0) {
            std::strncpy(raw, POSCOMM_VERSION_STRING, sizeof raw - 1);
        }
#else
        std::strncpy(raw, POSCOMM_VERSION_STRING, sizeof raw - 1);
#endif
        size_t n = std::strlen(raw);
        // "2.3.4" has 5 characters and gets one blank; a text of 6 or more gets none and is kept
        // whole, up to 31 characters.
        size_t blanks = n < kVersionWidth ? kVersionWidth - n : 0;
        std::memset(text, ' ', blanks);
        std::memcpy(text + blanks, raw, n + 1);
    }
};

}  // namespace

const char* VersionText() {
    static const Version version;
    return version.text;
}

}  // namespace poscomm
