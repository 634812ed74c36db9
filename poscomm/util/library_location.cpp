/*
 * Asks the system loader which module contains the address of one of these functions, then cuts
 * the file name off that module's path.
 */
#include "poscomm/util/library_location.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace poscomm {

void* LibraryModuleHandle() {
#ifdef _WIN32
    HMODULE module = nullptr;
    // The flag leaves the module's reference count alone, so callers must not release the handle
    // with FreeLibrary.
    GetModuleHandleExA(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCSTR>(&LibraryModuleHandle), &module);
    return module;
#else
    return nullptr;
#endif
}

std::string LibraryFolder() {
    std::string path;
#ifdef _WIN32
    char buffer[MAX_PATH + 1] = {};
    DWORD n = GetModuleFileNameA(static_cast<HMODULE>(LibraryModuleHandle()), buffer, MAX_PATH);
    // A result of MAX_PATH means the path was cut short, so it is dropped.
    if (n == 0 || n >= MAX_PATH) return {};
    path.assign(buffer, n);
    size_t slash = path.find_last_of("\\/");
#else
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) == 0 || info.dli_fname == nullptr)
        return {};
    path = info.dli_fname;
    size_t slash = path.find_last_of('/');
#endif
    if (slash == std::string::npos) return {};
    // Keeps the separator: "/opt/pos/lib.so" becomes "/opt/pos/".
    path.resize(slash + 1);
    return path;
}

}  // namespace poscomm
