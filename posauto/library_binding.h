#ifndef POSAUTO_LIBRARY_BINDING_H
#define POSAUTO_LIBRARY_BINDING_H

// Binds the exports of poscomm by name at their first use. poscomm is never
// linked: creating an object or registering the server works without it.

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

const char* ExportName(Export which);
int ExportArity(Export which);

// The address of the export, loading the library on first use (Windows:
// LoadLibraryA("poscomm"); elsewhere: dlopen of POSAUTO_POSCOMM or
// "libposcomm.so.2", the runtime name). An address found is kept for the process; a failure keeps
// nothing and throws AutomationError, so the next call tries again.
void* FindExport(Export which);

// Calls the export with `arguments` (exactly its arity) and returns its result.
int CallExport(Export which, char* const* arguments);

}  // namespace poscomm

#endif
