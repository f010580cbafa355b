/*
 * Hands out one shared factory and creates CorvexCom objects through it. The count starts at 1 for
 * the cache, so the step between 1 and 2 separates a factory that is merely cached from one that
 * clients hold, and AddRef and Release tie the module lock to that step. LockServer uses the same
 * module lock directly.
 */
#include "ClassFactory.h"

#include <new>

#include "CorvexCom.h"
#include "CorvexModule.h"

namespace {

// Set once by whichever thread creates the factory first; a thread that loses
// the race deletes its own copy.
ClassFactory* cachedFactory = nullptr;

} // namespace

HRESULT ClassFactory::queryCached(REFIID riid, void** object)
{
    *object = nullptr;
    if (!cachedFactory) {
        ClassFactory* created = new (std::nothrow) ClassFactory;
        if (!created)
            return E_OUTOFMEMORY;
        // Stores the new factory only if the pointer is still null. The loser's copy was never
        // handed out and took no module lock, so it can be deleted directly.
        if (InterlockedCompareExchangePointer(reinterpret_cast<void**>(&cachedFactory), created,
                                              nullptr))
            delete created;
    }
    return cachedFactory->QueryInterface(riid, object);
}

void ClassFactory::releaseCached()
{
    // Swapping in null first means that the cache's reference is given back once, even if this is
    // called again.
    ClassFactory* factory = static_cast<ClassFactory*>(
        InterlockedExchangePointer(reinterpret_cast<void**>(&cachedFactory), nullptr));
    if (factory)
        factory->Release();
}

HRESULT STDMETHODCALLTYPE ClassFactory::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory))
        return E_NOINTERFACE;
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE ClassFactory::AddRef()
{
    const LONG ref = InterlockedIncrement(&m_ref);
    if (ref == 2)
        CorvexModule::lock();
    return static_cast<ULONG>(ref);
}

ULONG STDMETHODCALLTYPE ClassFactory::Release()
{
    const LONG ref = InterlockedDecrement(&m_ref);
    if (ref == 1)
        CorvexModule::unlock();
    else if (ref == 0)
        delete this;
    // Returns the local copy, as the object may be gone by now.
    return static_cast<ULONG>(ref);
}

HRESULT STDMETHODCALLTYPE ClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // An aggregating outer object may only ask for the inner IUnknown.
    if (outer && !IsEqualIID(riid, IID_IUnknown))
        return CLASS_E_NOAGGREGATION;
    return CorvexCom::create(outer, riid, object);
}

HRESULT STDMETHODCALLTYPE ClassFactory::LockServer(BOOL lock)
{
    if (lock)
        CorvexModule::lock();
    else
        CorvexModule::unlock();
    return S_OK;
}
