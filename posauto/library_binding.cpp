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

struct ExportEntry {
    Export which;
    const char* name;
    int arity;
};

constexpr ExportEntry kExports[kExportCount] = {
    {Export::CCTransactionKOI, "Qel_CCTransaction_KOI", 32},
    {Export::CCTransaction, "Qel_CCTransaction", 31},
    {Export::CCReversal, "Qel_CCReversal", 11},
    {Export::PointTransaction, "Qel_PointTransaction", 20},
    {Export::PointReversal, "Qel_PointReversal", 14},
    {Export::VFTTransactionKOI, "Qel_VFTTransaction_KOI", 30},
    {Export::VFTTransaction, "Qel_VFTTransaction", 29},
    {Export::KOIInquiryTransaction, "Qel_KOIInquiryTransaction", 20},
};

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

template <typename Function, size_t... I>
int Invoke(void* address, char* const* arguments, std::index_sequence<I...>) {
    return reinterpret_cast<Function>(address)(arguments[I]...);
}

template <typename Function, size_t Arity>
int Invoke(void* address, char* const* arguments) {
    return Invoke<Function>(address, arguments, std::make_index_sequence<Arity>());
}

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
    void* address = FindExport(which);
    switch (which) {
        case Export::CCTransactionKOI:
            return Invoke<decltype(&Qel_CCTransaction_KOI), 32>(address, arguments);
        case Export::CCTransaction:
            return Invoke<decltype(&Qel_CCTransaction), 31>(address, arguments);
        case Export::CCReversal:
            return Invoke<decltype(&Qel_CCReversal), 11>(address, arguments);
        case Export::PointTransaction:
            return Invoke<decltype(&Qel_PointTransaction), 20>(address, arguments);
        case Export::PointReversal:
            return Invoke<decltype(&Qel_PointReversal), 14>(address, arguments);
        case Export::VFTTransactionKOI:
            return Invoke<decltype(&Qel_VFTTransaction_KOI), 30>(address, arguments);
        case Export::VFTTransaction:
            return Invoke<decltype(&Qel_VFTTransaction), 29>(address, arguments);
        case Export::KOIInquiryTransaction:
            return Invoke<decltype(&Qel_KOIInquiryTransaction), 20>(address, arguments);
    }
    return 0;
}

}  // namespace poscomm
