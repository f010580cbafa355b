// Entry points of Corvex.dll: DllMain and the four exports that COM and
// regsvr32 call. Corvex.def exports them undecorated as ordinals 1 to 4.
#include <windows.h>

#include "ClassFactory.h"
#include "CorvexModule.h"
#include "Corvex_h.h"
#include "Registration.h"
#include "TypeInfoCache.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        CorvexModule::attach(instance);
        break;
    case DLL_PROCESS_DETACH:
        // At process exit other DLLs (oleaut32 among them) may be gone
        // already, so the cached objects are only released on a FreeLibrary.
        if (!reserved) {
            ClassFactory::releaseCached();
            TypeInfoCache::release();
        }
        break;
    }
    return TRUE;
}

STDAPI DllCanUnloadNow()
{
    return CorvexModule::isLocked() ? S_FALSE : S_OK;
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualCLSID(rclsid, CLSID_CorvexCom))
        return CLASS_E_CLASSNOTAVAILABLE;
    return ClassFactory::queryCached(riid, ppv);
}

STDAPI DllRegisterServer()
{
    return Registration::registerServer();
}

STDAPI DllUnregisterServer()
{
    return Registration::unregisterServer();
}
