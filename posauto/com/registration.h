#ifndef POSAUTO_COM_REGISTRATION_H
#define POSAUTO_COM_REGISTRATION_H

// Writes and removes the registry entries of the server: the type library
// (from the file's own resource) with its interface, the class with its
// in-process server, threading model, ProgIDs and type library.

#include <windows.h>

namespace poscomm {

HRESULT RegisterServer();
HRESULT UnregisterServer();

}  // namespace poscomm

#endif
