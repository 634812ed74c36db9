/*
 * Hands out one static factory that creates TarvixObject instances for COM clients. The factory
 * counts no references of its own: AddRef, Release and LockServer all pass to ServerLocked, so a
 * held factory keeps the module loaded. GetTarvixFactory goes through QueryInterface, so its
 * caller owns a reference and must release it.
 */
#include "posauto/com/class_factory.h"

#include <new>

#include "posauto/com/server_module.h"
#include "posauto/com/tarvix_object.h"

namespace poscomm {
namespace {

class TarvixFactory final : public IClassFactory {
  public:
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
            *object = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    // The factory lives as long as the module; a client's reference to it
    // keeps the module loaded as a lock does.
    STDMETHODIMP_(ULONG) AddRef() override {
        ServerLocked(true);
        // A fixed value, as is the 1 in Release, which never reports the 0 that would mean
        // destruction.
        return 2;
    }
    STDMETHODIMP_(ULONG) Release() override {
        ServerLocked(false);
        return 1;
    }

    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        TarvixObject* created = nullptr;
        try {
            created = new TarvixObject();
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        const HRESULT hr = created->QueryInterface(riid, object);
        // Gives up the creator's reference whatever QueryInterface returned, leaving only the one
        // handed to the client.
        created->Release();
        return hr;
    }

    STDMETHODIMP LockServer(BOOL lock) override {
        ServerLocked(lock != FALSE);
        return S_OK;
    }
};

TarvixFactory theFactory;

}  // namespace

HRESULT GetTarvixFactory(REFIID riid, void** factory) {
    return theFactory.QueryInterface(riid, factory);
}

}  // namespace poscomm
