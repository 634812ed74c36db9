// posauto.dll seen by a C++ client: the four server entry points, the type
// library (member order, dispatch identifiers, flags), late binding by name,
// and a failing member's error information. poscomm.dll is not on this
// program's search path, so every transaction method fails here.
#include <windows.h>
// initguid.h before the others: the GUIDs of the generated header are defined here.
#include <initguid.h>
// cguid.h and oleauto.h need windows.h.
#include <cguid.h>
#include <gtest/gtest.h>
#include <oleauto.h>

#include <string>
#include <vector>

#include "posauto/com/posauto_idl.h"

namespace {

// One row of the expected interface. The tests compare it with late binding, through
// GetIDsOfNames, and with the type library, through FUNCDESC.
struct Member {
    const wchar_t* name;
    DISPID id;
    INVOKEKIND kind;
    // Separated by single spaces: the type library test joins the listed names the same way and
    // compares the text, and Words counts them for the expected parameter count.
    const wchar_t* arguments;  // names in order, without the result
    // The type library test asks just whether this is zero; a nonzero value makes it expect the
    // two defaults "00" and "000000".
    short optional;
};

constexpr INVOKEKIND kMethod = INVOKE_FUNC;
constexpr INVOKEKIND kGet = INVOKE_PROPERTYGET;

// Row order is part of the expectation: row i is checked against function i of the vtable view, at
// slot 7 + i. The rows can't be sorted by id, since the getters' ids run downwards from 0x68030010
// to 0x68030000. A new member needs its row at its vtable position and the count 38 raised in the
// type library test.
const Member kMembers[] = {
    {L"DoAuthTran", 0x60030015, kMethod,
     L"ccno expdate cvc orderid amount CurrencyCode instnumber multpoint extpoint", 2},
    {L"DoSaleTran", 0x60030016, kMethod,
     L"ccno expdate cvc orderid amount CurrencyCode instnumber multpoint extpoint", 2},
    {L"DoCaptTran", 0x60030017, kMethod,
     L"hostlogkey authcode amount CurrencyCode instnumber multpoint extpoint", 2},
    {L"DoAuthReverseTran", 0x60030018, kMethod, L"hostlogkey authcode", 0},
    {L"DoSaleReverseTran", 0x60030019, kMethod, L"hostlogkey authcode", 0},
    {L"DoCaptReverseTran", 0x6003001A, kMethod, L"hostlogkey authcode", 0},
    {L"DoReturnTran", 0x6003001B, kMethod, L"hostlogkey authcode amount CurrencyCode", 0},
    {L"DoReturnReverseTran", 0x6003001C, kMethod, L"hostlogkey authcode", 0},
    {L"DoPointUsageTran", 0x6003001D, kMethod, L"ccno expdate orderid amount CurrencyCode", 0},
    {L"DoPointInquiryTran", 0x6003001E, kMethod, L"ccno expdate", 0},
    {L"DoPointReverseTran", 0x6003001F, kMethod, L"hostlogkey", 0},
    {L"DoVFTInquiry", 0x60030020, kMethod, L"ccno amount instnumber vftcode", 0},
    {L"DoVFTSale", 0x60030021, kMethod,
     L"ccno expdate cvc orderid amount CurrencyCode instnumber vftcode", 0},
    {L"DoVFTSaleReverse", 0x60030022, kMethod, L"hostlogkey authcode", 0},
    {L"DoKOIInquiryTran", 0x60030023, kMethod, L"ccno", 0},
    {L"SetHostIP", 0x60030024, kMethod, L"hostip", 0},
    {L"SetOwnIP", 0x60030025, kMethod, L"ownip", 0},
    {L"SetPort", 0x60030026, kMethod, L"port", 0},
    {L"SetMid", 0x60030027, kMethod, L"mid", 0},
    {L"SetTid", 0x60030028, kMethod, L"tid", 0},
    {L"SetKOICode", 0x60030029, kMethod, L"koicode", 0},
    {L"GetInstNumber", 0x68030010, kGet, L"", 0},
    {L"GetInstAmount", 0x6803000F, kGet, L"", 0},
    {L"GetApprovedCode", 0x6803000E, kGet, L"", 0},
    {L"GetPoint", 0x6803000D, kGet, L"", 0},
    {L"GetPointTL", 0x6803000C, kGet, L"", 0},
    {L"GetTPPoint", 0x6803000B, kGet, L"", 0},
    {L"GetTPPointTL", 0x6803000A, kGet, L"", 0},
    {L"GetAuthcode", 0x68030009, kGet, L"", 0},
    {L"GetHostlogkey", 0x68030008, kGet, L"", 0},
    {L"GetVFTAmount", 0x68030007, kGet, L"", 0},
    {L"GetVFTRate", 0x68030006, kGet, L"", 0},
    {L"GetVFTDayCount", 0x68030005, kGet, L"", 0},
    {L"GetCampMessageCount", 0x68030004, kGet, L"", 0},
    {L"GetCampMessage", 0x68030003, kGet, L"index", 0},
    {L"GetCampCode", 0x68030002, kGet, L"index", 0},
    {L"GetResponseCode", 0x68030001, kGet, L"", 0},
    {L"GetResponseText", 0x68030000, kGet, L"", 0},
};

// Splits at spaces and drops empty words, so the empty argument list of a plain getter gives zero
// words, not one empty one.
std::vector<std::wstring> Words(const wchar_t* text) {
    std::vector<std::wstring> words;
    std::wstring word;
    // The loop has no condition because the terminator must be handled like a space first: the
    // last word is pushed, then the break ends the walk.
    for (const wchar_t* c = text;; ++c) {
        if (*c == L' ' || *c == L'\0') {
            if (!word.empty()) words.push_back(word);
            word.clear();
            if (*c == L'\0') break;
        } else {
            word += *c;
        }
    }
    return words;
}

// The calling convention is part of these types. On 32-bit Windows the callee removes the
// arguments from the stack, so a pointer type without it would unbalance the stack at each call.
typedef HRESULT(STDAPICALLTYPE* GetClassObjectFn)(REFCLSID, REFIID, LPVOID*);
typedef HRESULT(STDAPICALLTYPE* CanUnloadFn)();

std::string WindowsPath(std::string path) {
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return "Z:" + path;
}

// Loads the server once for the suite and shares its handle and two entry points among the tests.
// The server's count of outstanding objects is shared too, so a test that keeps a reference makes
// the S_OK checks of DllCanUnloadNow fail in a test that runs after it.
class ComClient : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        CoInitialize(nullptr);
        // Loading by path and calling the class object function directly means that the tests need
        // no registry entry for the class.
        server = LoadLibraryA(WindowsPath(POSAUTO_DLL_PATH).c_str());
        ASSERT_NE(server, nullptr) << "posauto.dll not loaded";
        // GetProcAddress returns a generic function pointer; the step through void* avoids the
        // warning that some compilers give for a cast between unlike function types.
        getClassObject = reinterpret_cast<GetClassObjectFn>(
            reinterpret_cast<void*>(GetProcAddress(server, "DllGetClassObject")));
        canUnload = reinterpret_cast<CanUnloadFn>(
            reinterpret_cast<void*>(GetProcAddress(server, "DllCanUnloadNow")));
        ASSERT_NE(getClassObject, nullptr);
        ASSERT_NE(canUnload, nullptr);
    }

    // Goes the way COM itself would, from class object to instance. The caller owns the one
    // reference returned and must release it. On failure the result is null with the failure
    // already recorded, which is why callers assert on it before use; ASSERT macros can't be used
    // here because the function returns a value.
    IDispatch* Create() {
        IClassFactory* factory = nullptr;
        EXPECT_EQ(getClassObject(CLSID_QELTarvixClass, IID_IClassFactory,
                                 reinterpret_cast<void**>(&factory)),
                  S_OK);
        if (!factory) return nullptr;
        IDispatch* object = nullptr;
        EXPECT_EQ(
            factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&object)),
            S_OK);
        // The factory goes before the object is handed out, so what the caller holds is the object
        // alone. The unload checks rely on that.
        factory->Release();
        return object;
    }

    static HMODULE server;
    static GetClassObjectFn getClassObject;
    static CanUnloadFn canUnload;
};

HMODULE ComClient::server = nullptr;
GetClassObjectFn ComClient::getClassObject = nullptr;
CanUnloadFn ComClient::canUnload = nullptr;

// Follows the unload answer through each kind of holder in turn: a lock, a refused creation, then
// a live object with extra interfaces. Each stage releases its own references before the next S_OK
// check, so a leak shows up at the stage that caused it.
TEST_F(ComClient, ServesOnlyItsOwnClassAndCountsWhatIsOutstanding) {
    const CLSID other = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    // Starts as a non-null value so that the check below proves that the server cleared the
    // pointer on failure, rather than left it untouched.
    void* factory = reinterpret_cast<void*>(1);
    EXPECT_EQ(getClassObject(other, IID_IClassFactory, &factory), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(factory, nullptr);

    EXPECT_EQ(canUnload(), S_OK);
    IClassFactory* classFactory = nullptr;
    ASSERT_EQ(getClassObject(CLSID_QELTarvixClass, IID_IClassFactory,
                             reinterpret_cast<void**>(&classFactory)),
              S_OK);
    EXPECT_EQ(classFactory->LockServer(TRUE), S_OK);
    // With the factory released, the lock is the one thing left that can make the next answer
    // S_FALSE.
    classFactory->Release();
    EXPECT_EQ(canUnload(), S_FALSE) << "locked";
    // A second factory undoes the lock that the first one took, so the lock count has to belong to
    // the module and not to a factory instance.
    getClassObject(CLSID_QELTarvixClass, IID_IClassFactory,
                   reinterpret_cast<void**>(&classFactory));
    classFactory->LockServer(FALSE);

    // Not a real object: the server has to refuse aggregation without calling through it. IUnknown
    // is requested because aggregation requires it, so the refusal can't be blamed on the
    // interface id.
    IUnknown* aggregate = reinterpret_cast<IUnknown*>(1);
    void* object = nullptr;
    EXPECT_EQ(classFactory->CreateInstance(aggregate, IID_IUnknown, &object),
              CLASS_E_NOAGGREGATION);
    // An instance made for this request must be destroyed again when the interface turns out to be
    // unsupported; the S_OK after the factory's release would expose one left behind.
    EXPECT_EQ(classFactory->CreateInstance(nullptr, IID_IClassFactory, &object), E_NOINTERFACE);
    classFactory->Release();
    EXPECT_EQ(canUnload(), S_OK);

    IDispatch* live = Create();
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(canUnload(), S_FALSE) << "an object is alive";
    _QELTarvixClass* dual = nullptr;
    EXPECT_EQ(live->QueryInterface(IID__QELTarvixClass, reinterpret_cast<void**>(&dual)), S_OK);
    ISupportErrorInfo* errors = nullptr;
    EXPECT_EQ(live->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&errors)), S_OK);
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID__QELTarvixClass), S_OK);
    // Three references are held at this point, from Create and the two QueryInterface calls. The
    // module may report S_OK again once all three are gone.
    errors->Release();
    dual->Release();
    live->Release();
    EXPECT_EQ(canUnload(), S_OK);
}

TEST_F(ComClient, ExportsExactlyTheFourServerEntryPoints) {
    // A module handle is the address where the image is mapped, so each relative address in its
    // headers becomes a pointer by adding this base.
    const auto* base = reinterpret_cast<const unsigned char*>(server);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& entry =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    // Zero means that the image has no export directory; adding it to the base would read the DOS
    // header as one.
    ASSERT_NE(entry.VirtualAddress, 0u);
    const auto* exports =
        reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
    const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    std::vector<std::string> exported;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
        exported.emplace_back(reinterpret_cast<const char*>(base + names[i]));
    }
    const std::vector<std::string> expected = {"DllCanUnloadNow", "DllGetClassObject",
                                               "DllRegisterServer", "DllUnregisterServer"};
    // The name table of a PE image is sorted by name, so the expected list is alphabetical and can
    // be compared as a whole.
    EXPECT_EQ(exported, expected);
    // This counts address entries, named or not. A fifth export without a name would be absent
    // from the list above but would raise this number.
    EXPECT_EQ(exports->NumberOfFunctions, 4u) << "no export by ordinal alone";
}

TEST_F(ComClient, TheVersionResourceSaysVersion201AndSelfRegistering) {
    const std::string path = WindowsPath(POSAUTO_DLL_PATH);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> data(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, data.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    // The high word is the major and the low word the minor number: 0x00020001 is 2 and 1, which
    // the string fields below write as "2.01".
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00020001u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00020001u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0u);
    const std::pair<const char*, const char*> texts[] = {
        {"FileVersion", "2.01"}, {"ProductVersion", "2.01"}, {"OLESelfRegister", ""}};
    for (const auto& text : texts) {
        char* value = nullptr;
        // The strings are looked up under one fixed language and code page key; a resource stored
        // under another key fails the assertion.
        const std::string query = std::string("\\StringFileInfo\\040904B0\\") + text.first;
        ASSERT_TRUE(
            VerQueryValueA(data.data(), query.c_str(), reinterpret_cast<void**>(&value), &length))
            << text.first;
        // The length includes the terminator: "2.01" reports 5 and 4 characters are compared. Zero
        // is handled apart because the unsigned subtraction would wrap.
        EXPECT_EQ(std::string(value, length ? length - 1 : 0), text.second) << text.first;
    }
}

TEST_F(ComClient, NamesMapToTheirDispatchIdentifiersInAnyOrder) {
    IDispatch* object = Create();
    ASSERT_NE(object, nullptr);
    std::vector<const Member*> order;
    for (const Member& m : kMembers) order.push_back(&m);
    for (int pass = 0; pass < 2; ++pass) {
        for (const Member* m : order) {
            LPOLESTR name = const_cast<LPOLESTR>(m->name);
            DISPID id = 0;
            EXPECT_EQ(object->GetIDsOfNames(IID_NULL, &name, 1, 0x409, &id), S_OK);
            EXPECT_EQ(id, m->id) << "member " << std::wstring(m->name).size();
        }
        order.assign(order.rbegin(), order.rend());
    }
    // Argument names map to their positions.
    LPOLESTR named[] = {const_cast<LPOLESTR>(L"DoAuthTran"), const_cast<LPOLESTR>(L"extpoint"),
                        const_cast<LPOLESTR>(L"ccno")};
    DISPID namedIds[3] = {};
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, named, 3, 0x409, namedIds), S_OK);
    EXPECT_EQ(namedIds[0], 0x60030015);
    // Positions count from zero in declaration order: extpoint is the last of nine arguments,
    // hence 8.
    EXPECT_EQ(namedIds[1], 8);
    EXPECT_EQ(namedIds[2], 0);

    LPOLESTR unknown = const_cast<LPOLESTR>(L"DoSomethingElse");
    DISPID id = 0;
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, &unknown, 1, 0x409, &id), DISP_E_UNKNOWNNAME);
    object->Release();
}

TEST_F(ComClient, TheTypeLibraryListsTheMembersInTableOrder) {
    IDispatch* object = Create();
    ASSERT_NE(object, nullptr);
    ITypeInfo* dispatchView = nullptr;
    ASSERT_EQ(object->GetTypeInfo(0, 0x409, &dispatchView), S_OK);

    // The vtable view of the dual interface: its own 38 functions after
    // IDispatch's seven.
    HREFTYPE vtableRef = 0;
    ITypeInfo* info = nullptr;
    // Index -1 asks the dispatch view of a dual interface for its vtable counterpart, where the
    // result appears as a real parameter and functions return HRESULT.
    ASSERT_EQ(dispatchView->GetRefTypeOfImplType(-1, &vtableRef), S_OK);
    ASSERT_EQ(dispatchView->GetRefTypeInfo(vtableRef, &info), S_OK);

    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attributes), S_OK);
    EXPECT_EQ(attributes->typekind, TKIND_INTERFACE);
    EXPECT_TRUE(IsEqualGUID(attributes->guid, IID__QELTarvixClass));
    EXPECT_EQ(attributes->cFuncs, 38);
    const WORD flags = TYPEFLAG_FHIDDEN | TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE |
                       TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE;
    // Masked, so these five flags must be set while further ones are tolerated.
    EXPECT_EQ(attributes->wTypeFlags & flags, flags);
    info->ReleaseTypeAttr(attributes);

    for (UINT i = 0; i < 38; ++i) {
        FUNCDESC* function = nullptr;
        ASSERT_EQ(info->GetFuncDesc(i, &function), S_OK);
        const Member& m = kMembers[i];
        // The member's name, then its arguments' names in order.
        BSTR names[16] = {};
        UINT count = 0;
        // Sixteen slots are enough: the longest rows need eleven, for the member, nine arguments
        // and the result.
        info->GetNames(function->memid, names, 16, &count);
        std::wstring member, listed;
        for (UINT n = 0; n < count; ++n) {
            if (n == 0) member = names[n];
            if (n > 1) listed += L' ';
            if (n > 0) listed += names[n];
            // GetNames hands over ownership of each string, so it is freed once its text has been
            // copied.
            SysFreeString(names[n]);
        }
        EXPECT_EQ(member, m.name) << "function " << i;
        // The result's name may follow.
        const std::wstring argumentNames = m.arguments;
        // A prefix comparison, trivially true for a getter without arguments; the parameter count
        // below is what catches an extra one.
        EXPECT_EQ(listed.substr(0, argumentNames.size()), argumentNames) << "function " << i;
        EXPECT_EQ(function->memid, m.id) << "function " << i;
        EXPECT_EQ(function->invkind, m.kind) << "function " << i;
        const short arguments = static_cast<short>(Words(m.arguments).size());
        // The added one is the result parameter: 10 for DoAuthTran, 1 for GetPoint.
        EXPECT_EQ(function->cParams, arguments + 1) << "function " << i;
        // A byte offset into the vtable: function 0 follows seven inherited slots, so with 4-byte
        // pointers it sits at 28.
        EXPECT_EQ(function->oVft, static_cast<short>((7 + i) * sizeof(void*))) << "function " << i;
        // The optional point fields default to "00" and "000000".
        std::vector<std::wstring> defaults;
        for (short p = 0; p < function->cParams; ++p) {
            const PARAMDESC& param = function->lprgelemdescParam[p].paramdesc;
            // The extended description is read only under this flag, since without it the pointer
            // need not be valid.
            if (param.wParamFlags & PARAMFLAG_FHASDEFAULT) {
                const VARIANT& value = param.pparamdescex->varDefaultValue;
                // A default of another type becomes a marker that can't match the expected texts,
                // so it fails the comparison instead of being read as a string.
                defaults.push_back(V_VT(&value) == VT_BSTR ? V_BSTR(&value) : L"<type>");
            }
        }
        const std::vector<std::wstring> expected =
            m.optional ? std::vector<std::wstring>{L"00", L"000000"} : std::vector<std::wstring>{};
        EXPECT_TRUE(defaults == expected) << "function " << i;
        // Every member returns its logical result through a last out, retval parameter.
        const USHORT last =
            function->lprgelemdescParam[function->cParams - 1].paramdesc.wParamFlags;
        EXPECT_EQ(last & (PARAMFLAG_FOUT | PARAMFLAG_FRETVAL), PARAMFLAG_FOUT | PARAMFLAG_FRETVAL)
            << "function " << i;
        // The campaign index: a 16-bit integer by reference, in and out.
        if (m.kind == kGet && arguments == 1) {
            const ELEMDESC& index = function->lprgelemdescParam[0];
            EXPECT_EQ(index.tdesc.vt, VT_PTR) << "function " << i;
            EXPECT_EQ(index.tdesc.lptdesc->vt, VT_I2) << "function " << i;
            EXPECT_EQ(index.paramdesc.wParamFlags & (PARAMFLAG_FIN | PARAMFLAG_FOUT),
                      PARAMFLAG_FIN | PARAMFLAG_FOUT)
                << "function " << i;
        }
        // The description belongs to the type info and must go back to it, after the last read of
        // its parameters.
        info->ReleaseFuncDesc(function);
    }

    ITypeLib* library = nullptr;
    UINT index = 0;
    ASSERT_EQ(info->GetContainingTypeLib(&library, &index), S_OK);
    TLIBATTR* libraryAttributes = nullptr;
    ASSERT_EQ(library->GetLibAttr(&libraryAttributes), S_OK);
    EXPECT_TRUE(IsEqualGUID(libraryAttributes->guid, LIBID_posauto));
    EXPECT_EQ(libraryAttributes->lcid, 0x409u);
    EXPECT_EQ(libraryAttributes->syskind, SYS_WIN32);
    EXPECT_EQ(libraryAttributes->wMajorVerNum, 1);
    EXPECT_EQ(libraryAttributes->wMinorVerNum, 0);
    library->ReleaseTLibAttr(libraryAttributes);
    EXPECT_EQ(library->GetTypeInfoCount(), 2u);
    // The coclass: creatable, with the dual interface as its only, default interface.
    ITypeInfo* coclass = nullptr;
    ASSERT_EQ(library->GetTypeInfoOfGuid(CLSID_QELTarvixClass, &coclass), S_OK);
    TYPEATTR* classAttributes = nullptr;
    ASSERT_EQ(coclass->GetTypeAttr(&classAttributes), S_OK);
    EXPECT_EQ(classAttributes->typekind, TKIND_COCLASS);
    EXPECT_TRUE(classAttributes->wTypeFlags & TYPEFLAG_FCANCREATE);
    EXPECT_EQ(classAttributes->cImplTypes, 1);
    coclass->ReleaseTypeAttr(classAttributes);
    INT implFlags = 0;
    EXPECT_EQ(coclass->GetImplTypeFlags(0, &implFlags), S_OK);
    EXPECT_EQ(implFlags, IMPLTYPEFLAG_FDEFAULT);
    coclass->Release();
    library->Release();

    info->Release();
    dispatchView->Release();
    object->Release();
}

// Calls a member as a late-bound client does and returns its result as text: "" for no result or
// an empty string, "<type>" for anything but a string. The vector copy duplicates the VARIANT
// structures but not the strings behind them, so the caller still owns and clears its arguments.
std::wstring Invoke(IDispatch* object, DISPID id, WORD flags, std::vector<VARIANT> arguments,
                    HRESULT* hr, EXCEPINFO* exception) {
    // DISPPARAMS takes its arguments last first.
    std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
    DISPPARAMS params = {reversed.empty() ? nullptr : reversed.data(), nullptr,
                         static_cast<UINT>(reversed.size()), 0};
    VARIANT result;
    VariantInit(&result);
    UINT argumentError = 0;
    *hr = object->Invoke(id, IID_NULL, 0x409, flags, &params, &result, exception, &argumentError);
    // A null BSTR is a valid empty string, but building a wstring from null is not allowed, so the
    // pointer is tested first.
    std::wstring text = V_VT(&result) == VT_BSTR && V_BSTR(&result) ? V_BSTR(&result) : L"";
    if (V_VT(&result) != VT_BSTR && V_VT(&result) != VT_EMPTY) text = L"<type>";
    VariantClear(&result);
    return text;
}

// The VARIANT owns a newly allocated string; the caller releases it with VariantClear.
VARIANT Text(const wchar_t* text) {
    VARIANT v;
    V_VT(&v) = VT_BSTR;
    V_BSTR(&v) = SysAllocString(text);
    return v;
}

TEST_F(ComClient, AFailingMethodRaisesErrorInformationAndLeavesTheAnswerBlank) {
    IDispatch* object = Create();
    ASSERT_NE(object, nullptr);
    HRESULT hr = S_OK;
    EXCEPINFO exception = {};

    // Seven arguments: the optional point fields take their defaults.
    std::vector<VARIANT> seven = {Text(L"4000000000000002"),
                                  Text(L"3012"),
                                  Text(L"123"),
                                  Text(L"ORDER-000000000000000001"),
                                  Text(L"100"),
                                  Text(L"TL"),
                                  Text(L"00")};
    Invoke(object, 0x60030015, DISPATCH_METHOD, seven, &hr, &exception);
    // The failure has two levels: Invoke itself reports that an exception was raised, and the
    // member's own error code travels in scode.
    EXPECT_EQ(hr, DISP_E_EXCEPTION);
    EXPECT_EQ(static_cast<HRESULT>(exception.scode), HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
    ASSERT_NE(exception.bstrDescription, nullptr);
    EXPECT_NE(std::wstring(exception.bstrDescription).find(L"poscomm"), std::wstring::npos);
    // The caller owns the three strings of the exception record. SysFreeString accepts null, so
    // fields left unset need no test.
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrHelpFile);
    for (VARIANT& v : seven) VariantClear(&v);

    EXPECT_EQ(Invoke(object, 0x6803000E, DISPATCH_PROPERTYGET, {}, &hr, nullptr), L"0");
    EXPECT_EQ(hr, S_OK);
    // Script clients commonly send both flags together when the syntax doesn't tell a property
    // read from a call, so the getter must answer to the combination.
    EXPECT_EQ(Invoke(object, 0x68030000, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {}, &hr, nullptr),
              L"");

    // Too few arguments is the caller's error, reported by the dispatcher.
    std::vector<VARIANT> one = {Text(L"x")};
    // One argument is short of the seven that have no default, so the call can't be completed from
    // defaults.
    Invoke(object, 0x60030015, DISPATCH_METHOD, one, &hr, nullptr);
    EXPECT_EQ(hr, DISP_E_BADPARAMCOUNT);
    VariantClear(&one[0]);
    object->Release();
}

TEST_F(ComClient, IndexedPropertiesTakeAValueOrAReferenceAndNeverFail) {
    IDispatch* object = Create();
    ASSERT_NE(object, nullptr);
    HRESULT hr = S_OK;
    for (short index : {short(0), short(1), short(10), short(11), short(-1)}) {
        VARIANT value;
        V_VT(&value) = VT_I2;
        V_I2(&value) = index;
        // The parameter is declared as a 16-bit integer by reference, yet a plain value has to be
        // accepted here.
        EXPECT_EQ(Invoke(object, 0x68030003, DISPATCH_PROPERTYGET, {value}, &hr, nullptr), L"");
        EXPECT_EQ(hr, S_OK) << index;

        // A script variable arrives as a reference to a VARIANT.
        VARIANT inner;
        // A 32-bit integer, so the server's 16-bit reference can't point straight at it and a
        // conversion is needed.
        V_VT(&inner) = VT_I4;
        V_I4(&inner) = index;
        VARIANT reference;
        V_VT(&reference) = VT_BYREF | VT_VARIANT;
        V_VARIANTREF(&reference) = &inner;
        EXPECT_EQ(Invoke(object, 0x68030002, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {reference},
                         &hr, nullptr),
                  L"");
        EXPECT_EQ(hr, S_OK) << index;
        // The parameter is in and out, so this checks that the call wrote nothing different back
        // into the caller's variable.
        EXPECT_EQ(V_I4(&inner), index);
    }

    std::vector<VARIANT> host = {Text(L" 10.0.0.1 ")};
    EXPECT_EQ(Invoke(object, 0x60030024, DISPATCH_METHOD, host, &hr, nullptr), L"");
    EXPECT_EQ(hr, S_OK);
    VariantClear(&host[0]);
    object->Release();
}

}  // namespace
