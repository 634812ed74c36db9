/*
 * Writes and removes the registry entries through which COM finds the class. RegisterServer first
 * registers the type library from the module's own path, then walks a table of keys and values and
 * stops at the first failure. UnregisterServer removes the two key trees and the type library, and
 * goes on after a failure so that each part is attempted. Both work under HKEY_CLASSES_ROOT and
 * need the right to write there.
 */
#include "posauto/com/registration.h"

#include <olectl.h>

#include <string>

#include "posauto/com/posauto_idl.h"
#include "posauto/com/server_module.h"

namespace poscomm {
namespace {

const wchar_t* const kProgID = L"posauto.QELTarvixClass";
const wchar_t* const kClassName = L"QELTarvixClass";
constexpr WORD kLibraryMajor = 1;
constexpr WORD kLibraryMinor = 0;
constexpr LCID kLibraryLocale = 0x409;

std::wstring GuidText(REFGUID guid) {
    // A GUID in braces takes 38 characters and the NUL, so 40 is enough.
    wchar_t text[40];
    StringFromGUID2(guid, text, 40);
    return text;
}

std::wstring ClassKey() {
    return L"CLSID\\" + GuidText(CLSID_QELTarvixClass);
}

// Sets a value (default value when name is null) under HKEY_CLASSES_ROOT\key.
HRESULT SetValue(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    HKEY handle = nullptr;
    LONG status =
        RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, &handle, nullptr);
    if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
    // The size is in bytes and includes the terminating NUL: "1.0" is 4 wide characters, 8 bytes.
    status = RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(handle);
    return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}

HRESULT DeleteTree(const std::wstring& key) {
    const LONG status = RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
    // A missing key counts as removed, so unregistering twice succeeds.
    if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) {
        RegDeleteKeyW(HKEY_CLASSES_ROOT, key.c_str());
        return S_OK;
    }
    return HRESULT_FROM_WIN32(status);
}

struct Entry {
    std::wstring key;
    const wchar_t* name;
    std::wstring value;
};

}  // namespace

HRESULT RegisterServer() {
    const std::wstring path = ServerPath();
    // Without a path nothing can be registered, so this returns before the first write.
    if (path.empty()) return SELFREG_E_CLASS;

    // The type library from resource 1, and with it the interface for the
    // automation marshaller.
    ITypeLib* library = nullptr;
    HRESULT hr = LoadTypeLibEx(path.c_str(), REGKIND_REGISTER, &library);
    if (FAILED(hr)) return hr;
    // Only the registration was wanted; the loaded library is not used further.
    library->Release();

    const std::wstring classKey = ClassKey();
    // A null name sets the key's default value. SetValue creates a key that does not exist yet, so
    // the rows need no separate step for it.
    const Entry entries[] = {
        {classKey, nullptr, kProgID},
        {classKey + L"\\InprocServer32", nullptr, path},
        {classKey + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
        {classKey + L"\\ProgID", nullptr, kProgID},
        {classKey + L"\\VersionIndependentProgID", nullptr, kProgID},
        {classKey + L"\\TypeLib", nullptr, GuidText(LIBID_posauto)},
        {classKey + L"\\Version", nullptr, L"1.0"},
        {classKey + L"\\Programmable", nullptr, L""},
        {kProgID, nullptr, kClassName},
        {std::wstring(kProgID) + L"\\CLSID", nullptr, GuidText(CLSID_QELTarvixClass)},
    };
    for (const Entry& entry : entries) {
        hr = SetValue(entry.key, entry.name, entry.value);
        if (FAILED(hr)) return SELFREG_E_CLASS;
    }
    return S_OK;
}

HRESULT UnregisterServer() {
    HRESULT result = S_OK;
    if (FAILED(DeleteTree(ClassKey()))) result = SELFREG_E_CLASS;
    if (FAILED(DeleteTree(kProgID))) result = SELFREG_E_CLASS;

    // Asking first: unregistering a type library that is not registered fails.
    BSTR registered = nullptr;
    if (SUCCEEDED(QueryPathOfRegTypeLib(LIBID_posauto, kLibraryMajor, kLibraryMinor, kLibraryLocale,
                                        &registered))) {
        // The path only shows that the library is registered, but the string belongs to the caller
        // and must be freed.
        SysFreeString(registered);
        if (FAILED(UnRegisterTypeLib(LIBID_posauto, kLibraryMajor, kLibraryMinor, kLibraryLocale,
                                     SYS_WIN32))) {
            // Replaces an earlier SELFREG_E_CLASS, so the type library's failure is the one
            // reported when both occur.
            result = SELFREG_E_TYPELIB;
        }
    }
    return result;
}

}  // namespace poscomm
