/*
 * Serves callers of get from one shared ITypeInfo, loaded on demand; a failed load stores nothing,
 * so the next call tries again.
 */
#include "TypeInfoCache.h"

#include "Corvex_h.h"

namespace {

const WORD typeLibraryMajor = 1;
const WORD typeLibraryMinor = 0;

// Written once by whichever thread loads it first; a thread that loses the
// race releases its own copy.
ITypeInfo* cachedTypeInfo = nullptr;

HRESULT load(LCID locale, ITypeInfo** typeInfo)
{
    ITypeLib* library = nullptr;
    HRESULT hr =
        LoadRegTypeLib(LIBID_CorvexLib, typeLibraryMajor, typeLibraryMinor, locale, &library);
    if (FAILED(hr))
        return hr;
    hr = library->GetTypeInfoOfGuid(IID_ICorvexCom, typeInfo);
    library->Release();
    return hr;
}

} // namespace

namespace TypeInfoCache {

HRESULT get(LCID locale, ITypeInfo** typeInfo)
{
    *typeInfo = nullptr;
    // The locale matters only to the load that fills the cache; later calls get that copy whatever
    // locale they pass.
    if (!cachedTypeInfo) {
        ITypeInfo* loaded = nullptr;
        HRESULT hr = load(locale, &loaded);
        if (FAILED(hr))
            return hr;
        if (InterlockedCompareExchangePointer(reinterpret_cast<void**>(&cachedTypeInfo), loaded,
                                              nullptr))
            loaded->Release();
    }
    // The cache keeps the reference that load returned; this extra one is the caller's.
    cachedTypeInfo->AddRef();
    *typeInfo = cachedTypeInfo;
    return S_OK;
}

void release()
{
    // Null is swapped in before the release, so a repeated call finds nothing to release.
    ITypeInfo* typeInfo = static_cast<ITypeInfo*>(
        InterlockedExchangePointer(reinterpret_cast<void**>(&cachedTypeInfo), nullptr));
    if (typeInfo)
        typeInfo->Release();
}

} // namespace TypeInfoCache
