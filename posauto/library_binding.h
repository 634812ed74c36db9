#ifndef POSAUTO_LIBRARY_BINDING_H
#define POSAUTO_LIBRARY_BINDING_H

// Binds the exports of poscomm by name at their first use. poscomm is never
// linked: creating an object or registering the server works without it.

#include <cstddef>
#include <utility>

#include "poscomm/api/poscomm.h"

namespace poscomm {

// The exports that the automation class calls.
enum class Export {
    CCTransactionKOI,
    CCTransaction,
    CCReversal,
    PointTransaction,
    PointReversal,
    VFTTransactionKOI,
    VFTTransaction,
    KOIInquiryTransaction,
};
constexpr int kExportCount = 8;

// The parameter count of an export, taken from its declaration in poscomm.h.
template <typename Function>
struct ParameterCount;
template <typename... Parameters>
struct ParameterCount<int(QEL_CALL*)(Parameters...)> {
    static constexpr int value = sizeof...(Parameters);
};

template <typename Function, size_t... I>
int InvokeExport(void* address, char* const* arguments, std::index_sequence<I...>) {
    return reinterpret_cast<Function>(address)(arguments[I]...);
}

// Calls the export of type Function at address with its arity's arguments.
template <typename Function>
int InvokeExport(void* address, char* const* arguments) {
    return InvokeExport<Function>(address, arguments,
                                  std::make_index_sequence<ParameterCount<Function>::value>());
}

struct ExportEntry {
    Export which;
    const char* name;
    int arity;
    int (*invoke)(void* address, char* const* arguments);
};

// One row per export, in the order of Export: its name, its arity and its
// call, all from its declaration.
#define POSAUTO_EXPORT_ROW(which, function)                                   \
    {                                                                         \
        Export::which, #function, ParameterCount<decltype(&function)>::value, \
            &InvokeExport<decltype(&function)>                                \
    }
inline constexpr ExportEntry kExports[kExportCount] = {
    POSAUTO_EXPORT_ROW(CCTransactionKOI, Qel_CCTransaction_KOI),
    POSAUTO_EXPORT_ROW(CCTransaction, Qel_CCTransaction),
    POSAUTO_EXPORT_ROW(CCReversal, Qel_CCReversal),
    POSAUTO_EXPORT_ROW(PointTransaction, Qel_PointTransaction),
    POSAUTO_EXPORT_ROW(PointReversal, Qel_PointReversal),
    POSAUTO_EXPORT_ROW(VFTTransactionKOI, Qel_VFTTransaction_KOI),
    POSAUTO_EXPORT_ROW(VFTTransaction, Qel_VFTTransaction),
    POSAUTO_EXPORT_ROW(KOIInquiryTransaction, Qel_KOIInquiryTransaction),
};
#undef POSAUTO_EXPORT_ROW

constexpr bool ExportRowsInOrder() {
    for (int i = 0; i < kExportCount; ++i) {
        if (static_cast<int>(kExports[i].which) != i) return false;
    }
    return true;
}
static_assert(ExportRowsInOrder(), "the export rows are in the order of Export");

constexpr const char* ExportName(Export which) {
    return kExports[static_cast<int>(which)].name;
}
constexpr int ExportArity(Export which) {
    return kExports[static_cast<int>(which)].arity;
}

// The address of the export, loading the library on first use (Windows:
// LoadLibraryA("poscomm"); elsewhere: dlopen of POSAUTO_POSCOMM or
// "libposcomm.so.2", the runtime name). An address found is kept for the process; a failure keeps
// nothing and throws AutomationError, so the next call tries again.
void* FindExport(Export which);

// Calls the export with `arguments` (exactly its arity) and returns its result.
int CallExport(Export which, char* const* arguments);

}  // namespace poscomm

#endif
