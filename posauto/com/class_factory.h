#ifndef POSAUTO_COM_CLASS_FACTORY_H
#define POSAUTO_COM_CLASS_FACTORY_H

// The class factory of QELTarvixClass: one per process, never released.

#include <windows.h>

namespace poscomm {

HRESULT GetTarvixFactory(REFIID riid, void** factory);

}  // namespace poscomm

#endif
