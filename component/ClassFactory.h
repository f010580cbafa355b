// The class factory of CorvexCom. One factory is created on the first request
// and cached until the DLL is unloaded; the cache's own reference does not keep
// the DLL loaded, but every further reference does: the factory takes a module
// lock when its count goes from 1 to 2 and gives it back when it returns to 1.
#ifndef CORVEX_COMPONENT_CLASSFACTORY_H
#define CORVEX_COMPONENT_CLASSFACTORY_H

#include <unknwn.h>

class ClassFactory final : public IClassFactory
{
public:
    // The cached factory's interface riid in *object, created on first use.
    static HRESULT queryCached(REFIID riid, void** object);

    // Drops the cache's reference; called at unload.
    static void releaseCached();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

private:
    ClassFactory() = default;
    ~ClassFactory() = default;
    ClassFactory(const ClassFactory&) = delete;
    ClassFactory& operator=(const ClassFactory&) = delete;

    LONG m_ref = 1;
};

#endif
