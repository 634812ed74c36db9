// The four entry points of the in-process server, the only exports of
// posauto.dll. None of them loads poscomm.
#include <windows.h>
// olectl.h needs the types of windows.h.
#include <olectl.h>

#include "posauto/com/class_factory.h"
#include "posauto/com/posauto_idl.h"
#include "posauto/com/registration.h"
#include "posauto/com/server_module.h"

STDAPI DllRegisterServer() {
    return poscomm::RegisterServer();
}

STDAPI DllUnregisterServer() {
    return poscomm::UnregisterServer();
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* factory) {
    if (!factory) return E_POINTER;
    *factory = nullptr;
    if (!IsEqualCLSID(rclsid, CLSID_QELTarvixClass)) return CLASS_E_CLASSNOTAVAILABLE;
    return poscomm::GetTarvixFactory(riid, factory);
}

STDAPI DllCanUnloadNow() {
    return poscomm::ServerCanUnload() ? S_OK : S_FALSE;
}
