/*
 * Keeps the two counts that decide whether the server may be unloaded, and finds the path of its
 * own file from an address inside it.
 */
#include "posauto/com/server_module.h"

#include <atomic>

namespace poscomm {
namespace {

std::atomic<long> liveObjects{0};
std::atomic<long> serverLocks{0};

}  // namespace

void ObjectCreated() {
    ++liveObjects;
}
void ObjectReleased() {
    --liveObjects;
}
void ServerLocked(bool lock) {
    lock ? ++serverLocks : --serverLocks;
}
bool ServerCanUnload() {
    return liveObjects.load() == 0 && serverLocks.load() == 0;
}

std::wstring ServerPath() {
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&ServerPath), &self)) {
        return std::wstring();
    }
    wchar_t path[MAX_PATH + 1];
    const DWORD length = GetModuleFileNameW(self, path, MAX_PATH + 1);
    // A path too long for the buffer returns the buffer's size, 261 with MAX_PATH at 260, so a
    // cut-off path is refused.
    if (length == 0 || length > MAX_PATH) return std::wstring();
    return std::wstring(path, length);
}

}  // namespace poscomm
