// Registration of the server: the registry keys that make CorvexCom reachable
// by ProgID and CLSID, and the type library that late binding reads. The keys
// are one table of data that registration writes and unregistration removes.
#ifndef CORVEX_COMPONENT_REGISTRATION_H
#define CORVEX_COMPONENT_REGISTRATION_H

#include <windows.h>

namespace Registration {

// Writes the keys (the class key is removed first, so a second registration
// leaves one set), then registers the type library. Returns the first failure,
// else the result of the type library registration.
HRESULT registerServer();

// Removes the keys and unregisters the type library; never fails. The ProgID
// keys, which both registry views share, stay while the DLL of the other width
// still registers the class in its view.
HRESULT unregisterServer();

} // namespace Registration

#endif
