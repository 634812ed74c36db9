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

struct Member {
    const wchar_t* name;
    DISPID id;
    INVOKEKIND kind;
    short parameters;  // without the result
    short optional;
};

constexpr INVOKEKIND kMethod = INVOKE_FUNC;
constexpr INVOKEKIND kGet = INVOKE_PROPERTYGET;

const Member kMembers[] = {
    {L"DoAuthTran", 0x60030015, kMethod, 9, 2},
    {L"DoSaleTran", 0x60030016, kMethod, 9, 2},
    {L"DoCaptTran", 0x60030017, kMethod, 7, 2},
    {L"DoAuthReverseTran", 0x60030018, kMethod, 2, 0},
    {L"DoSaleReverseTran", 0x60030019, kMethod, 2, 0},
    {L"DoCaptReverseTran", 0x6003001A, kMethod, 2, 0},
    {L"DoReturnTran", 0x6003001B, kMethod, 4, 0},
    {L"DoReturnReverseTran", 0x6003001C, kMethod, 2, 0},
    {L"DoPointUsageTran", 0x6003001D, kMethod, 5, 0},
    {L"DoPointInquiryTran", 0x6003001E, kMethod, 2, 0},
    {L"DoPointReverseTran", 0x6003001F, kMethod, 1, 0},
    {L"DoVFTInquiry", 0x60030020, kMethod, 4, 0},
    {L"DoVFTSale", 0x60030021, kMethod, 8, 0},
    {L"DoVFTSaleReverse", 0x60030022, kMethod, 2, 0},
    {L"DoKOIInquiryTran", 0x60030023, kMethod, 1, 0},
    {L"SetHostIP", 0x60030024, kMethod, 1, 0},
    {L"SetOwnIP", 0x60030025, kMethod, 1, 0},
    {L"SetPort", 0x60030026, kMethod, 1, 0},
    {L"SetMid", 0x60030027, kMethod, 1, 0},
    {L"SetTid", 0x60030028, kMethod, 1, 0},
    {L"SetKOICode", 0x60030029, kMethod, 1, 0},
    {L"GetInstNumber", 0x68030010, kGet, 0, 0},
    {L"GetInstAmount", 0x6803000F, kGet, 0, 0},
    {L"GetApprovedCode", 0x6803000E, kGet, 0, 0},
    {L"GetPoint", 0x6803000D, kGet, 0, 0},
    {L"GetPointTL", 0x6803000C, kGet, 0, 0},
    {L"GetTPPoint", 0x6803000B, kGet, 0, 0},
    {L"GetTPPointTL", 0x6803000A, kGet, 0, 0},
    {L"GetAuthcode", 0x68030009, kGet, 0, 0},
    {L"GetHostlogkey", 0x68030008, kGet, 0, 0},
    {L"GetVFTAmount", 0x68030007, kGet, 0, 0},
    {L"GetVFTRate", 0x68030006, kGet, 0, 0},
    {L"GetVFTDayCount", 0x68030005, kGet, 0, 0},
    {L"GetCampMessageCount", 0x68030004, kGet, 0, 0},
    {L"GetCampMessage", 0x68030003, kGet, 1, 0},
    {L"GetCampCode", 0x68030002, kGet, 1, 0},
    {L"GetResponseCode", 0x68030001, kGet, 0, 0},
    {L"GetResponseText", 0x68030000, kGet, 0, 0},
};

typedef HRESULT(STDAPICALLTYPE* GetClassObjectFn)(REFCLSID, REFIID, LPVOID*);
typedef HRESULT(STDAPICALLTYPE* CanUnloadFn)();

std::string WindowsPath(std::string path) {
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return "Z:" + path;
}

class ComClient : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        CoInitialize(nullptr);
        server = LoadLibraryA(WindowsPath(POSAUTO_DLL_PATH).c_str());
        ASSERT_NE(server, nullptr) << "posauto.dll not loaded";
        getClassObject = reinterpret_cast<GetClassObjectFn>(
            reinterpret_cast<void*>(GetProcAddress(server, "DllGetClassObject")));
        canUnload = reinterpret_cast<CanUnloadFn>(
            reinterpret_cast<void*>(GetProcAddress(server, "DllCanUnloadNow")));
        ASSERT_NE(getClassObject, nullptr);
        ASSERT_NE(canUnload, nullptr);
    }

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

TEST_F(ComClient, ServesOnlyItsOwnClassAndCountsWhatIsOutstanding) {
    const CLSID other = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    void* factory = reinterpret_cast<void*>(1);
    EXPECT_EQ(getClassObject(other, IID_IClassFactory, &factory), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(factory, nullptr);

    EXPECT_EQ(canUnload(), S_OK);
    IClassFactory* classFactory = nullptr;
    ASSERT_EQ(getClassObject(CLSID_QELTarvixClass, IID_IClassFactory,
                             reinterpret_cast<void**>(&classFactory)),
              S_OK);
    EXPECT_EQ(classFactory->LockServer(TRUE), S_OK);
    classFactory->Release();
    EXPECT_EQ(canUnload(), S_FALSE) << "locked";
    getClassObject(CLSID_QELTarvixClass, IID_IClassFactory,
                   reinterpret_cast<void**>(&classFactory));
    classFactory->LockServer(FALSE);

    IUnknown* aggregate = reinterpret_cast<IUnknown*>(1);
    void* object = nullptr;
    EXPECT_EQ(classFactory->CreateInstance(aggregate, IID_IUnknown, &object),
              CLASS_E_NOAGGREGATION);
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
    errors->Release();
    dual->Release();
    live->Release();
    EXPECT_EQ(canUnload(), S_OK);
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
    ASSERT_EQ(dispatchView->GetRefTypeOfImplType(-1, &vtableRef), S_OK);
    ASSERT_EQ(dispatchView->GetRefTypeInfo(vtableRef, &info), S_OK);

    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attributes), S_OK);
    EXPECT_EQ(attributes->typekind, TKIND_INTERFACE);
    EXPECT_TRUE(IsEqualGUID(attributes->guid, IID__QELTarvixClass));
    EXPECT_EQ(attributes->cFuncs, 38);
    const WORD flags = TYPEFLAG_FHIDDEN | TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE |
                       TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE;
    EXPECT_EQ(attributes->wTypeFlags & flags, flags);
    info->ReleaseTypeAttr(attributes);

    for (UINT i = 0; i < 38; ++i) {
        FUNCDESC* function = nullptr;
        ASSERT_EQ(info->GetFuncDesc(i, &function), S_OK);
        const Member& m = kMembers[i];
        BSTR name = nullptr;
        UINT count = 0;
        info->GetNames(function->memid, &name, 1, &count);
        EXPECT_EQ(std::wstring(name ? name : L""), m.name) << "function " << i;
        SysFreeString(name);
        EXPECT_EQ(function->memid, m.id) << "function " << i;
        EXPECT_EQ(function->invkind, m.kind) << "function " << i;
        EXPECT_EQ(function->cParams, m.parameters + 1) << "function " << i;
        EXPECT_EQ(function->oVft, static_cast<short>((7 + i) * sizeof(void*))) << "function " << i;
        // The optional point fields default to "00" and "000000".
        std::vector<std::wstring> defaults;
        for (short p = 0; p < function->cParams; ++p) {
            const PARAMDESC& param = function->lprgelemdescParam[p].paramdesc;
            if (param.wParamFlags & PARAMFLAG_FHASDEFAULT) {
                const VARIANT& value = param.pparamdescex->varDefaultValue;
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
        if (m.kind == kGet && m.parameters == 1) {
            const ELEMDESC& index = function->lprgelemdescParam[0];
            EXPECT_EQ(index.tdesc.vt, VT_PTR) << "function " << i;
            EXPECT_EQ(index.tdesc.lptdesc->vt, VT_I2) << "function " << i;
            EXPECT_EQ(index.paramdesc.wParamFlags & (PARAMFLAG_FIN | PARAMFLAG_FOUT),
                      PARAMFLAG_FIN | PARAMFLAG_FOUT)
                << "function " << i;
        }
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
    std::wstring text = V_VT(&result) == VT_BSTR && V_BSTR(&result) ? V_BSTR(&result) : L"";
    if (V_VT(&result) != VT_BSTR && V_VT(&result) != VT_EMPTY) text = L"<type>";
    VariantClear(&result);
    return text;
}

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
                                  Text(L"1230"),
                                  Text(L"123"),
                                  Text(L"ORDER-000000000000000001"),
                                  Text(L"100"),
                                  Text(L"TL"),
                                  Text(L"00")};
    Invoke(object, 0x60030015, DISPATCH_METHOD, seven, &hr, &exception);
    EXPECT_EQ(hr, DISP_E_EXCEPTION);
    EXPECT_EQ(static_cast<HRESULT>(exception.scode), HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
    ASSERT_NE(exception.bstrDescription, nullptr);
    EXPECT_NE(std::wstring(exception.bstrDescription).find(L"poscomm"), std::wstring::npos);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrHelpFile);
    for (VARIANT& v : seven) VariantClear(&v);

    EXPECT_EQ(Invoke(object, 0x6803000E, DISPATCH_PROPERTYGET, {}, &hr, nullptr), L"0");
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(Invoke(object, 0x68030000, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {}, &hr, nullptr),
              L"");

    // Too few arguments is the caller's error, reported by the dispatcher.
    std::vector<VARIANT> one = {Text(L"x")};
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
        EXPECT_EQ(Invoke(object, 0x68030003, DISPATCH_PROPERTYGET, {value}, &hr, nullptr), L"");
        EXPECT_EQ(hr, S_OK) << index;

        // A script variable arrives as a reference to a VARIANT.
        VARIANT inner;
        V_VT(&inner) = VT_I4;
        V_I4(&inner) = index;
        VARIANT reference;
        V_VT(&reference) = VT_BYREF | VT_VARIANT;
        V_VARIANTREF(&reference) = &inner;
        EXPECT_EQ(Invoke(object, 0x68030002, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {reference},
                         &hr, nullptr),
                  L"");
        EXPECT_EQ(hr, S_OK) << index;
        EXPECT_EQ(V_I4(&inner), index);
    }

    std::vector<VARIANT> host = {Text(L" 10.0.0.1 ")};
    EXPECT_EQ(Invoke(object, 0x60030024, DISPATCH_METHOD, host, &hr, nullptr), L"");
    EXPECT_EQ(hr, S_OK);
    VariantClear(&host[0]);
    object->Release();
}

}  // namespace
