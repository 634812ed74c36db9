#ifndef POSAUTO_COM_SERVER_MODULE_H
#define POSAUTO_COM_SERVER_MODULE_H

// Module-wide data of the in-process server: the counts of live objects and
// of class-factory locks (changed atomically), and where the server's file is.

#include <windows.h>

#include <string>

namespace poscomm {

void ObjectCreated();
void ObjectReleased();
void ServerLocked(bool lock);
bool ServerCanUnload();

// Full path of posauto.dll; empty when it cannot be found.
std::wstring ServerPath();

}  // namespace poscomm

#endif
