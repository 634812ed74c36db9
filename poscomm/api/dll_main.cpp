// Loader entry of the library: starts the socket layer once for the process
// and prepares the version text before any export can be called.
#include "poscomm/api/version_text.h"
#include "poscomm/net/socket_layer.h"

#ifdef _WIN32
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    int error = 0;
    if (!poscomm::StartSocketLayer(&error)) {
        std::string text = poscomm::SocketErrorText(error);
        MessageBoxA(nullptr, text.c_str(), "poscomm", MB_OK);
        return FALSE;  // the load fails
    }
    poscomm::VersionText();
    return TRUE;
}
#else
namespace {
// Nothing to start on POSIX; the version text is still built before the first call.
__attribute__((constructor)) void PrepareLibrary() {
    poscomm::VersionText();
}
}  // namespace
#endif
