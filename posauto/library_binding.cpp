/*
 * Finds poscomm's exports at run time and calls them through the typed entries of kExports.
 * CallExport asks FindExport for the address, which comes from foundExports or, the first time,
 * from the platform's LookUp. A lookup that fails throws before anything is stored.
 */
#include "posauto/library_binding.h"

#include <atomic>
#include <string>

#include "posauto/automation_error.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>

#include <cstdlib>
#endif

namespace poscomm {
namespace {

// The only process-wide state of the component: addresses found, never
// changed once set.
std::atomic<void*> foundExports[kExportCount];

#if defined(_WIN32)
const char* const kLibraryName = "poscomm";

void* LookUp(const char* exportName) {
    HMODULE library = LoadLibraryA(kLibraryName);
    if (!library) {
        throw AutomationError(AutomationError::Kind::LibraryMissing,
                              "The library poscomm could not be loaded (error " +
                                  std::to_string(GetLastError()) + ")");
    }
    FARPROC address = GetProcAddress(library, exportName);
    if (!address) {
        // Gives back the reference that LoadLibraryA took; on success it is kept, since the
        // address is valid only while the library is loaded.
        FreeLibrary(library);
        throw AutomationError(AutomationError::Kind::ExportMissing,
                              std::string("The library poscomm has no export ") + exportName);
    }
    return reinterpret_cast<void*>(address);
}
#else
const char* LibraryPath() {
    const char* path = std::getenv("POSAUTO_POSCOMM");
    // An empty variable counts as unset.
    return (path && *path) ? path : "libposcomm.so.2";
}

void* LookUp(const char* exportName) {
    const char* path = LibraryPath();
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        throw AutomationError(
            AutomationError::Kind::LibraryMissing,
            std::string("The library poscomm could not be loaded: ") + (why ? why : path));
    }
    void* address = dlsym(library, exportName);
    if (!address) {
        dlclose(library);
        throw AutomationError(AutomationError::Kind::ExportMissing,
                              std::string("The library poscomm has no export ") + exportName);
    }
    // The library stays loaded for the process: its addresses are kept.
    return address;
}
#endif

}  // namespace

// Two threads may both find the slot empty and look the name up; they store the same address, so
// no lock is needed.
void* FindExport(Export which) {
    std::atomic<void*>& slot = foundExports[static_cast<int>(which)];
    void* address = slot.load(std::memory_order_acquire);
    if (address) return address;
    address = LookUp(kExports[static_cast<int>(which)].name);
    slot.store(address, std::memory_order_release);
    return address;
}

// The array must hold one pointer per parameter, as invoke reads that many without a count.
int CallExport(Export which, char* const* arguments) {
    return kExports[static_cast<int>(which)].invoke(FindExport(which), arguments);
}

}  // namespace poscomm
