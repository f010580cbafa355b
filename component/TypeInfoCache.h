// The ITypeInfo of ICorvexCom, taken from the registered type library on first
// use and kept until the DLL is unloaded. IDispatch delegates to it, so the
// DISPIDs live only in the IDL. Late binding therefore needs the library to be
// registered; until then every IDispatch call returns the loading error.
#ifndef CORVEX_COMPONENT_TYPEINFOCACHE_H
#define CORVEX_COMPONENT_TYPEINFOCACHE_H

#include <oaidl.h>

namespace TypeInfoCache {

// On success *typeInfo holds a reference that the caller releases.
HRESULT get(LCID locale, ITypeInfo** typeInfo);

// Called at unload.
void release();

} // namespace TypeInfoCache

#endif
