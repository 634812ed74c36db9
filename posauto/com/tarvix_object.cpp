/*
 * Turns calls from COM clients into calls on core_, and turns its texts and exceptions back into
 * BSTRs, HRESULTs and error information. A script's call arrives in Invoke, which lets the type
 * information call the matching method on this same object; an early-bound client calls that
 * method directly. The transaction methods convert their arguments through Ansi and run the core_
 * call inside TextResult, the settings inside EmptyResult. Settings and the last answer live in
 * core_, so a client makes its settings, runs a transaction and then reads the accessors.
 */
#include "posauto/com/tarvix_object.h"

#include <new>
#include <string>
#include <vector>

#include "posauto/answer_text.h"
#include "posauto/com/ansi_text.h"
#include "posauto/com/server_module.h"

namespace poscomm {
namespace {

// A method argument as single-byte text, wiped when the call is over since it
// may hold a card number or CVV2.
class Ansi {
  public:
    explicit Ansi(BSTR text) : text_(ToAnsi(text)) {}
    ~Ansi() { WipeText(text_); }
    Ansi(const Ansi&) = delete;
    Ansi& operator=(const Ansi&) = delete;
    // Hands out a reference, not a copy. The temporary that owns the text lives until the whole
    // core_ call expression has ended, so the reference holds during the call and the text is
    // wiped right after it.
    operator const std::string&() const { return text_; }

  private:
    std::string text_;
};

// A missing library and a missing export get the codes Windows has for them: ERROR_MOD_NOT_FOUND,
// 126, becomes 0x8007007E and ERROR_PROC_NOT_FOUND, 127, becomes 0x8007007F. The E_FAIL after the
// switch covers a value without a case.
HRESULT HresultOf(AutomationError::Kind kind) {
    switch (kind) {
        case AutomationError::Kind::LibraryMissing:
            return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
        case AutomationError::Kind::ExportMissing:
            return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
        case AutomationError::Kind::OutOfMemory:
            return E_OUTOFMEMORY;
    }
    return E_FAIL;
}

// Leaves the error information that the caller's runtime turns into an error
// (EXCEPINFO, Err.Number and Err.Description in a script).
HRESULT Fail(HRESULT code, const std::string& description) {
    ICreateErrorInfo* create = nullptr;
    // If the error object cannot be made, the client still gets the code, only without a
    // description.
    if (SUCCEEDED(CreateErrorInfo(&create))) {
        create->SetGUID(IID__QELTarvixClass);
        create->SetSource(const_cast<LPOLESTR>(L"posauto.QELTarvixClass"));
        BSTR text = ToBstr(description);
        if (text) create->SetDescription(text);
        // SysFreeString ignores null, so a failed ToBstr needs no branch of its own.
        SysFreeString(text);
        IErrorInfo* info = nullptr;
        if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
            // SetErrorInfo takes its own reference for the current thread, so the local ones are
            // released here.
            SetErrorInfo(0, info);
            info->Release();
        }
        create->Release();
    }
    return code;
}

// Runs body and turns its outcome into an HRESULT. The result is nulled before anything can fail,
// so a failing call leaves no stray pointer for the client to free. bad_alloc is caught ahead of
// std::exception, its base class; in the other order a lack of memory would be reported as
// E_UNEXPECTED.
template <typename Body>
HRESULT TextResult(BSTR* result, Body body) {
    if (!result) return E_POINTER;
    *result = nullptr;
    try {
        *result = ToBstr(body());
        return *result ? S_OK : Fail(E_OUTOFMEMORY, "Out of memory");
    } catch (const AutomationError& error) {
        return Fail(HresultOf(error.kind()), error.what());
    } catch (const std::bad_alloc&) {
        return Fail(E_OUTOFMEMORY, "Out of memory");
    } catch (const std::exception& error) {
        // Nothing else may cross into the client: it would end its process.
        return Fail(E_UNEXPECTED, error.what());
    }
}

// Here the result is optional, unlike in TextResult: a null is accepted, and otherwise the VARIANT
// is left as VT_EMPTY, since a setting has no value to return.
template <typename Body>
HRESULT EmptyResult(VARIANT* result, Body body) {
    if (result) VariantInit(result);
    try {
        body();
        return S_OK;
    } catch (const std::bad_alloc&) {
        return Fail(E_OUTOFMEMORY, "Out of memory");
    }
}

}  // namespace

// Counts the object from construction on, which keeps ServerCanUnload false while it lives.
TarvixObject::TarvixObject() {
    ObjectCreated();
}

TarvixObject::~TarvixObject() {
    // Still null if no IDispatch call ever needed the type information.
    if (typeInfo_) typeInfo_->Release();
    ObjectReleased();
}

// --- IUnknown ---------------------------------------------------------------------

STDMETHODIMP TarvixObject::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    // Both base interfaces derive from IUnknown, so a request for IUnknown has to choose one. It
    // must be the same one each time, because COM clients compare IUnknown pointers to tell
    // whether two interfaces belong to one object.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
        IsEqualIID(riid, IID__QELTarvixClass)) {
        *object = static_cast<_QELTarvixClass*>(this);
    } else if (IsEqualIID(riid, IID_ISupportErrorInfo)) {
        *object = static_cast<ISupportErrorInfo*>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The pointer handed out carries a reference that the client must release.
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) TarvixObject::AddRef() {
    return ++references_;
}

STDMETHODIMP_(ULONG) TarvixObject::Release() {
    // The count is kept in a local because references_ is gone after the delete. The atomic
    // decrement lets just one caller see zero: from 2, two releases return 1 and 0, and the second
    // deletes.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

// --- IDispatch from the type library ---------------------------------------------

HRESULT TarvixObject::LoadTypeInfo() {
    // Loaded once per object and then reused by the IDispatch methods. If the path or the library
    // cannot be had, typeInfo_ stays null and the next call tries again.
    if (typeInfo_) return S_OK;
    const std::wstring path = ServerPath();
    if (path.empty()) return TYPE_E_CANTLOADLIBRARY;
    ITypeLib* library = nullptr;
    // REGKIND_NONE loads the library without writing its registration.
    HRESULT hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library);
    if (FAILED(hr)) return hr;
    hr = library->GetTypeInfoOfGuid(IID__QELTarvixClass, &typeInfo_);
    library->Release();
    return hr;
}

// A count of 1 tells clients that type information exists; it matches GetTypeInfo, which accepts
// index 0 alone.
STDMETHODIMP TarvixObject::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
}

STDMETHODIMP TarvixObject::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    const HRESULT hr = LoadTypeInfo();
    if (FAILED(hr)) return hr;
    // The client gets a reference of its own, so its Release does not take away the one that the
    // destructor gives back.
    typeInfo_->AddRef();
    *info = typeInfo_;
    return S_OK;
}

STDMETHODIMP TarvixObject::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID,
                                         DISPID* ids) {
    // COM reserves this parameter and requires IID_NULL.
    if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    const HRESULT hr = LoadTypeInfo();
    if (FAILED(hr)) return hr;
    return typeInfo_->GetIDsOfNames(names, count, ids);
}

// Loads the type information, replaces reference arguments by their values, and has
// ITypeInfo::Invoke convert the arguments and call the method through the interface's function
// table. When that method fails, the error information it left through Fail is what fills the
// EXCEPINFO.
STDMETHODIMP TarvixObject::Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                                  VARIANT* result, EXCEPINFO* exception, UINT* argumentError) {
    if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    HRESULT hr = LoadTypeInfo();
    if (FAILED(hr)) return hr;

    // Script engines pass a variable as a reference (VBScript: to a VARIANT),
    // which the type library's Invoke refuses for a plain parameter. No member
    // writes through its parameters, so each reference is passed as its value.
    DISPPARAMS plain = params ? *params : DISPPARAMS{nullptr, nullptr, 0, 0};
    // values holds the arguments in the client's order, and copied marks those made by
    // VariantCopyInd. Only these are owned here: with three arguments of which the second is a
    // reference, only values[1] is cleared, while the other two are plain bit copies whose
    // contents still belong to the client.
    std::vector<VARIANT> values;
    std::vector<bool> copied;
    try {
        values.resize(plain.cArgs);
        copied.resize(plain.cArgs, false);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    for (UINT i = 0; i < plain.cArgs; ++i) {
        if (V_VT(&plain.rgvarg[i]) & VT_BYREF) {
            VariantInit(&values[i]);
            hr = VariantCopyInd(&values[i], &plain.rgvarg[i]);
            if (FAILED(hr)) {
                // Frees the copies made before the failing argument, as the method is not going to
                // be called.
                for (UINT j = 0; j < i; ++j) {
                    if (copied[j]) VariantClear(&values[j]);
                }
                return hr;
            }
            copied[i] = true;
        } else {
            values[i] = plain.rgvarg[i];
        }
    }
    // Only the argument array is swapped. The named-argument identifiers and count come from
    // params and still match, because positions did not change.
    if (plain.cArgs) plain.rgvarg = values.data();

    // Drops error information left on this thread by an earlier call, so that it is not taken for
    // this call's.
    SetErrorInfo(0, nullptr);
    hr = typeInfo_->Invoke(static_cast<_QELTarvixClass*>(this), id, flags, &plain, result,
                           exception, argumentError);
    for (UINT i = 0; i < plain.cArgs; ++i) {
        if (copied[i]) VariantClear(&values[i]);
    }
    return hr;
}

// A client's runtime asks this before it reads the error information; Fail stamps it with the same
// interface identifier.
STDMETHODIMP TarvixObject::InterfaceSupportsErrorInfo(REFIID riid) {
    return IsEqualIID(riid, IID__QELTarvixClass) ? S_OK : S_FALSE;
}

// --- transaction methods ----------------------------------------------------------

STDMETHODIMP TarvixObject::DoAuthTran(BSTR ccno, BSTR expdate, BSTR cvc, BSTR orderid, BSTR amount,
                                      BSTR CurrencyCode, BSTR instnumber, BSTR multpoint,
                                      BSTR extpoint, BSTR* result) {
    // The lambda captures by reference, which holds because TextResult runs it before returning. A
    // transport result comes back as text; the answer itself is read through the accessors.
    return TextResult(result, [&] {
        return core_.DoAuthTran(Ansi(ccno), Ansi(expdate), Ansi(cvc), Ansi(orderid), Ansi(amount),
                                Ansi(CurrencyCode), Ansi(instnumber), Ansi(multpoint),
                                Ansi(extpoint));
    });
}

STDMETHODIMP TarvixObject::DoSaleTran(BSTR ccno, BSTR expdate, BSTR cvc, BSTR orderid, BSTR amount,
                                      BSTR CurrencyCode, BSTR instnumber, BSTR multpoint,
                                      BSTR extpoint, BSTR* result) {
    return TextResult(result, [&] {
        return core_.DoSaleTran(Ansi(ccno), Ansi(expdate), Ansi(cvc), Ansi(orderid), Ansi(amount),
                                Ansi(CurrencyCode), Ansi(instnumber), Ansi(multpoint),
                                Ansi(extpoint));
    });
}

STDMETHODIMP TarvixObject::DoCaptTran(BSTR hostlogkey, BSTR authcode, BSTR amount,
                                      BSTR CurrencyCode, BSTR instnumber, BSTR multpoint,
                                      BSTR extpoint, BSTR* result) {
    // Names an earlier authorisation by its host log key instead of a card. The key and authcode
    // are kept as answer fields afterwards.
    return TextResult(result, [&] {
        return core_.DoCaptTran(Ansi(hostlogkey), Ansi(authcode), Ansi(amount), Ansi(CurrencyCode),
                                Ansi(instnumber), Ansi(multpoint), Ansi(extpoint));
    });
}

STDMETHODIMP TarvixObject::DoAuthReverseTran(BSTR hostlogkey, BSTR authcode, BSTR* result) {
    // The authcode is not sent to poscomm. It is only stored, so that get_GetAuthcode gives back
    // what the client passed.
    return TextResult(result,
                      [&] { return core_.DoAuthReverseTran(Ansi(hostlogkey), Ansi(authcode)); });
}

// The sale and return reversals are the authorisation reversal, called through
// the object's own interface.
STDMETHODIMP TarvixObject::DoSaleReverseTran(BSTR hostlogkey, BSTR authcode, BSTR* result) {
    return DoAuthReverseTran(hostlogkey, authcode, result);
}

STDMETHODIMP TarvixObject::DoCaptReverseTran(BSTR hostlogkey, BSTR authcode, BSTR* result) {
    // Differs from the authorisation reversal only in the transaction code sent, "1" instead of
    // "0".
    return TextResult(result,
                      [&] { return core_.DoCaptReverseTran(Ansi(hostlogkey), Ansi(authcode)); });
}

STDMETHODIMP TarvixObject::DoReturnTran(BSTR hostlogkey, BSTR authcode, BSTR amount,
                                        BSTR CurrencyCode, BSTR* result) {
    // No instalment or point arguments are taken; core_ sends zeros for them.
    return TextResult(result, [&] {
        return core_.DoReturnTran(Ansi(hostlogkey), Ansi(authcode), Ansi(amount),
                                  Ansi(CurrencyCode));
    });
}

STDMETHODIMP TarvixObject::DoReturnReverseTran(BSTR hostlogkey, BSTR authcode, BSTR* result) {
    return DoAuthReverseTran(hostlogkey, authcode, result);
}

STDMETHODIMP TarvixObject::DoPointUsageTran(BSTR ccno, BSTR expdate, BSTR orderid, BSTR amount,
                                            BSTR CurrencyCode, BSTR* result) {
    return TextResult(result, [&] {
        return core_.DoPointUsageTran(Ansi(ccno), Ansi(expdate), Ansi(orderid), Ansi(amount),
                                      Ansi(CurrencyCode));
    });
}

STDMETHODIMP TarvixObject::DoPointInquiryTran(BSTR ccno, BSTR expdate, BSTR* result) {
    // The balance is read through get_GetTPPoint and get_GetTPPointTL; the Point and PointTL
    // fields are blanked after the call.
    return TextResult(result, [&] { return core_.DoPointInquiryTran(Ansi(ccno), Ansi(expdate)); });
}

STDMETHODIMP TarvixObject::DoPointReverseTran(BSTR hostlogkey, BSTR* result) {
    // Puts the balance in the same fields as the point inquiry, and keeps the given host log key.
    return TextResult(result, [&] { return core_.DoPointReverseTran(Ansi(hostlogkey)); });
}

STDMETHODIMP TarvixObject::DoVFTInquiry(BSTR ccno, BSTR amount, BSTR instnumber, BSTR vftcode,
                                        BSTR* result) {
    return TextResult(result, [&] {
        return core_.DoVFTInquiry(Ansi(ccno), Ansi(amount), Ansi(instnumber), Ansi(vftcode));
    });
}

STDMETHODIMP TarvixObject::DoVFTSale(BSTR ccno, BSTR expdate, BSTR cvc, BSTR orderid, BSTR amount,
                                     BSTR CurrencyCode, BSTR instnumber, BSTR vftcode,
                                     BSTR* result) {
    return TextResult(result, [&] {
        return core_.DoVFTSale(Ansi(ccno), Ansi(expdate), Ansi(cvc), Ansi(orderid), Ansi(amount),
                               Ansi(CurrencyCode), Ansi(instnumber), Ansi(vftcode));
    });
}

STDMETHODIMP TarvixObject::DoVFTSaleReverse(BSTR hostlogkey, BSTR authcode, BSTR* result) {
    // Unlike the card reversals, this one sends the authcode to poscomm as well as the host log
    // key.
    return TextResult(result,
                      [&] { return core_.DoVFTSaleReverse(Ansi(hostlogkey), Ansi(authcode)); });
}

STDMETHODIMP TarvixObject::DoKOIInquiryTran(BSTR ccno, BSTR* result) {
    // Fills the campaign table that get_GetCampMessage and get_GetCampCode read. Other
    // transactions do not clear it, so it lasts until the next inquiry.
    return TextResult(result, [&] { return core_.DoKOIInquiryTran(Ansi(ccno)); });
}

// --- settings ---------------------------------------------------------------------

STDMETHODIMP TarvixObject::SetHostIP(BSTR hostip, VARIANT* result) {
    return EmptyResult(result, [&] { core_.SetHostIP(Ansi(hostip)); });
}
STDMETHODIMP TarvixObject::SetOwnIP(BSTR ownip, VARIANT* result) {
    return EmptyResult(result, [&] { core_.SetOwnIP(Ansi(ownip)); });
}
STDMETHODIMP TarvixObject::SetPort(BSTR port, VARIANT* result) {
    return EmptyResult(result, [&] { core_.SetPort(Ansi(port)); });
}
STDMETHODIMP TarvixObject::SetMid(BSTR mid, VARIANT* result) {
    // The merchant and terminal settings have no default: until they are set, an empty text goes
    // to poscomm, and what comes back is not stored.
    return EmptyResult(result, [&] { core_.SetMid(Ansi(mid)); });
}
STDMETHODIMP TarvixObject::SetTid(BSTR tid, VARIANT* result) {
    return EmptyResult(result, [&] { core_.SetTid(Ansi(tid)); });
}
STDMETHODIMP TarvixObject::SetKOICode(BSTR koicode, VARIANT* result) {
    return EmptyResult(result, [&] { core_.SetKOICode(Ansi(koicode)); });
}

// --- accessors --------------------------------------------------------------------

STDMETHODIMP TarvixObject::get_GetInstNumber(BSTR* r) {
    return TextResult(r, [&] { return core_.GetInstNumber(); });
}
STDMETHODIMP TarvixObject::get_GetInstAmount(BSTR* r) {
    return TextResult(r, [&] { return core_.GetInstAmount(); });
}
STDMETHODIMP TarvixObject::get_GetApprovedCode(BSTR* r) {
    // core_ puts "0" here before each transaction, so a call that cannot reach poscomm does not
    // leave an earlier approval standing.
    return TextResult(r, [&] { return core_.GetApprovedCode(); });
}
STDMETHODIMP TarvixObject::get_GetPoint(BSTR* r) {
    return TextResult(r, [&] { return core_.GetPoint(); });
}
STDMETHODIMP TarvixObject::get_GetPointTL(BSTR* r) {
    return TextResult(r, [&] { return core_.GetPointTL(); });
}
STDMETHODIMP TarvixObject::get_GetTPPoint(BSTR* r) {
    return TextResult(r, [&] { return core_.GetTPPoint(); });
}
STDMETHODIMP TarvixObject::get_GetTPPointTL(BSTR* r) {
    return TextResult(r, [&] { return core_.GetTPPointTL(); });
}
STDMETHODIMP TarvixObject::get_GetAuthcode(BSTR* r) {
    return TextResult(r, [&] { return core_.GetAuthcode(); });
}
STDMETHODIMP TarvixObject::get_GetHostlogkey(BSTR* r) {
    return TextResult(r, [&] { return core_.GetHostlogkey(); });
}
STDMETHODIMP TarvixObject::get_GetVFTAmount(BSTR* r) {
    return TextResult(r, [&] { return core_.GetVFTAmount(); });
}
STDMETHODIMP TarvixObject::get_GetVFTRate(BSTR* r) {
    return TextResult(r, [&] { return core_.GetVFTRate(); });
}
STDMETHODIMP TarvixObject::get_GetVFTDayCount(BSTR* r) {
    return TextResult(r, [&] { return core_.GetVFTDayCount(); });
}
STDMETHODIMP TarvixObject::get_GetCampMessageCount(BSTR* r) {
    return TextResult(r, [&] { return core_.GetCampMessageCount(); });
}
STDMETHODIMP TarvixObject::get_GetCampMessage(short* index, BSTR* r) {
    if (!index) return E_POINTER;
    // Indexes start at 1, so 1 reads the first record. One outside the table gives an empty text
    // and S_OK, not an error.
    return TextResult(r, [&] { return core_.GetCampMessage(*index); });
}
STDMETHODIMP TarvixObject::get_GetCampCode(short* index, BSTR* r) {
    if (!index) return E_POINTER;
    return TextResult(r, [&] { return core_.GetCampCode(*index); });
}
STDMETHODIMP TarvixObject::get_GetResponseCode(BSTR* r) {
    return TextResult(r, [&] { return core_.GetResponseCode(); });
}
STDMETHODIMP TarvixObject::get_GetResponseText(BSTR* r) {
    // At most 150 characters: the VFT and KOI exports get a buffer of 2046 bytes, but only the
    // field's own width is read back.
    return TextResult(r, [&] { return core_.GetResponseText(); });
}

}  // namespace poscomm
