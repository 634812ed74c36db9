#include "posauto/library_binding.h"

#include <atomic>
#include <string>
#include <utility>

#include "posauto/automation_error.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>

#include <cstdlib>
#endif

namespace poscomm {
namespace {

// The parameter count of an export, taken from its declaration in poscomm.h.
template <typename Function>
struct ParameterCount;
template <typename... Parameters>
struct ParameterCount<int(QEL_CALL*)(Parameters...)> {
    static constexpr int value = sizeof...(Parameters);
};

template <typename Function, size_t... I>
int Invoke(void* address, char* const* arguments, std::index_sequence<I...>) {
    return reinterpret_cast<Function>(address)(arguments[I]...);
}

// Calls the export of type Function at address with its arity's arguments.
template <typename Function>
int Invoke(void* address, char* const* arguments) {
    return Invoke<Function>(address, arguments,
                            std::make_index_sequence<ParameterCount<Function>::value>());
}

struct ExportEntry {
    Export which;
    const char* name;
    int arity;
    int (*invoke)(void* address, char* const* arguments);
};

// One row per export: its name, its arity and its call, all from its
// declaration.
#define EXPORT_ROW(which, function)                                           \
    {                                                                         \
        Export::which, #function, ParameterCount<decltype(&function)>::value, \
            &Invoke<decltype(&function)>                                      \
    }
constexpr ExportEntry kExports[kExportCount] = {
    EXPORT_ROW(CCTransactionKOI, Qel_CCTransaction_KOI),
    EXPORT_ROW(CCTransaction, Qel_CCTransaction),
    EXPORT_ROW(CCReversal, Qel_CCReversal),
    EXPORT_ROW(PointTransaction, Qel_PointTransaction),
    EXPORT_ROW(PointReversal, Qel_PointReversal),
    EXPORT_ROW(VFTTransactionKOI, Qel_VFTTransaction_KOI),
    EXPORT_ROW(VFTTransaction, Qel_VFTTransaction),
    EXPORT_ROW(KOIInquiryTransaction, Qel_KOIInquiryTransaction),
};
#undef EXPORT_ROW

const ExportEntry& Entry(Export which) {
    return kExports[static_cast<int>(which)];
}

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
        FreeLibrary(library);
        throw AutomationError(AutomationError::Kind::ExportMissing,
                              std::string("The library poscomm has no export ") + exportName);
    }
    return reinterpret_cast<void*>(address);
}
#else
const char* LibraryPath() {
    const char* path = std::getenv("POSAUTO_POSCOMM");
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

const char* ExportName(Export which) {
    return Entry(which).name;
}
int ExportArity(Export which) {
    return Entry(which).arity;
}

void* FindExport(Export which) {
    std::atomic<void*>& slot = foundExports[static_cast<int>(which)];
    void* address = slot.load(std::memory_order_acquire);
    if (address) return address;
    address = LookUp(Entry(which).name);
    slot.store(address, std::memory_order_release);
    return address;
}

int CallExport(Export which, char* const* arguments) {
    return Entry(which).invoke(FindExport(which), arguments);
}

}  // namespace poscomm
