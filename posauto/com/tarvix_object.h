/*
 * Declares an object whose life is governed by its reference count and whose state is one set of
 * settings and one last answer, both inside core_. Clients reach the same methods in two ways,
 * directly through the interface or by name through GetIDsOfNames and Invoke. Each transaction
 * overwrites the answer that the get_ members read, so results must be fetched before the next one
 * starts. Members report failure by HRESULT and, where it comes from core_, by error information
 * on the calling thread.
 */
#ifndef POSAUTO_COM_TARVIX_OBJECT_H
#define POSAUTO_COM_TARVIX_OBJECT_H

// The COM object behind the class QELTarvixClass: the dual interface
// _QELTarvixClass over the platform-neutral class, IDispatch answered from the
// type library in the server's resources, and error information for members
// that fail.

#include <atomic>

#include "posauto/com/posauto_idl.h"
#include "posauto/qel_tarvix_class.h"

// The printing headers name a function SetPort; the class has a member of
// that name, so the macro must not rename it.
#ifdef SetPort
#undef SetPort
#endif

namespace poscomm {

// Final, because Release deletes through this type and the destructor is not virtual. It must be
// created with new and given up through Release, never deleted directly or placed on the stack.
class TarvixObject final : public _QELTarvixClass, public ISupportErrorInfo {
  public:
    TarvixObject();
    ~TarvixObject();

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IDispatch
    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale,
                               DISPID* ids) override;
    STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params,
                        VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override;

    // ISupportErrorInfo
    STDMETHODIMP InterfaceSupportsErrorInfo(REFIID riid) override;

    // _QELTarvixClass
    STDMETHODIMP DoAuthTran(BSTR ccno, BSTR expdate, BSTR cvc, BSTR orderid, BSTR amount,
                            BSTR CurrencyCode, BSTR instnumber, BSTR multpoint, BSTR extpoint,
                            BSTR* result) override;
    STDMETHODIMP DoSaleTran(BSTR ccno, BSTR expdate, BSTR cvc, BSTR orderid, BSTR amount,
                            BSTR CurrencyCode, BSTR instnumber, BSTR multpoint, BSTR extpoint,
                            BSTR* result) override;
    STDMETHODIMP DoCaptTran(BSTR hostlogkey, BSTR authcode, BSTR amount, BSTR CurrencyCode,
                            BSTR instnumber, BSTR multpoint, BSTR extpoint, BSTR* result) override;
    STDMETHODIMP DoAuthReverseTran(BSTR hostlogkey, BSTR authcode, BSTR* result) override;
    // Behaves exactly as DoAuthReverseTran, and so does DoReturnReverseTran.
    STDMETHODIMP DoSaleReverseTran(BSTR hostlogkey, BSTR authcode, BSTR* result) override;
    STDMETHODIMP DoCaptReverseTran(BSTR hostlogkey, BSTR authcode, BSTR* result) override;
    STDMETHODIMP DoReturnTran(BSTR hostlogkey, BSTR authcode, BSTR amount, BSTR CurrencyCode,
                              BSTR* result) override;
    STDMETHODIMP DoReturnReverseTran(BSTR hostlogkey, BSTR authcode, BSTR* result) override;
    STDMETHODIMP DoPointUsageTran(BSTR ccno, BSTR expdate, BSTR orderid, BSTR amount,
                                  BSTR CurrencyCode, BSTR* result) override;
    STDMETHODIMP DoPointInquiryTran(BSTR ccno, BSTR expdate, BSTR* result) override;
    STDMETHODIMP DoPointReverseTran(BSTR hostlogkey, BSTR* result) override;
    STDMETHODIMP DoVFTInquiry(BSTR ccno, BSTR amount, BSTR instnumber, BSTR vftcode,
                              BSTR* result) override;
    STDMETHODIMP DoVFTSale(BSTR ccno, BSTR expdate, BSTR cvc, BSTR orderid, BSTR amount,
                           BSTR CurrencyCode, BSTR instnumber, BSTR vftcode, BSTR* result) override;
    STDMETHODIMP DoVFTSaleReverse(BSTR hostlogkey, BSTR authcode, BSTR* result) override;
    STDMETHODIMP DoKOIInquiryTran(BSTR ccno, BSTR* result) override;

    // The settings take effect at the next transaction and stay until changed. poscomm gets each
    // one in a writable buffer, and what it leaves there, over the length sent, becomes the new
    // value.
    STDMETHODIMP SetHostIP(BSTR hostip, VARIANT* result) override;
    STDMETHODIMP SetOwnIP(BSTR ownip, VARIANT* result) override;
    STDMETHODIMP SetPort(BSTR port, VARIANT* result) override;
    STDMETHODIMP SetMid(BSTR mid, VARIANT* result) override;
    STDMETHODIMP SetTid(BSTR tid, VARIANT* result) override;
    STDMETHODIMP SetKOICode(BSTR koicode, VARIANT* result) override;

    // The accessors call no export; they only read what the last transaction stored.
    STDMETHODIMP get_GetInstNumber(BSTR* result) override;
    STDMETHODIMP get_GetInstAmount(BSTR* result) override;
    STDMETHODIMP get_GetApprovedCode(BSTR* result) override;
    STDMETHODIMP get_GetPoint(BSTR* result) override;
    STDMETHODIMP get_GetPointTL(BSTR* result) override;
    STDMETHODIMP get_GetTPPoint(BSTR* result) override;
    STDMETHODIMP get_GetTPPointTL(BSTR* result) override;
    STDMETHODIMP get_GetAuthcode(BSTR* result) override;
    STDMETHODIMP get_GetHostlogkey(BSTR* result) override;
    STDMETHODIMP get_GetVFTAmount(BSTR* result) override;
    STDMETHODIMP get_GetVFTRate(BSTR* result) override;
    STDMETHODIMP get_GetVFTDayCount(BSTR* result) override;
    STDMETHODIMP get_GetCampMessageCount(BSTR* result) override;
    STDMETHODIMP get_GetCampMessage(short* index, BSTR* result) override;
    STDMETHODIMP get_GetCampCode(short* index, BSTR* result) override;
    STDMETHODIMP get_GetResponseCode(BSTR* result) override;
    STDMETHODIMP get_GetResponseText(BSTR* result) override;

  private:
    // Must succeed before typeInfo_ is used; GetTypeInfo, GetIDsOfNames and Invoke each call it
    // first.
    HRESULT LoadTypeInfo();

    // Starts at 1, the creator's own reference. A creator that calls QueryInterface for its client
    // therefore has to Release once afterwards, which also deletes the object if the query failed.
    std::atomic<ULONG> references_{1};
    // Owned reference, null until LoadTypeInfo first succeeds and released in the destructor.
    ITypeInfo* typeInfo_ = nullptr;
    // Held by value, so each COM object has its own settings and answer and shares neither with
    // others.
    QELTarvixClass core_;
};

}  // namespace poscomm

#endif
