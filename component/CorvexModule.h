// Module-wide state of the in-process server. COM asks the DLL, not an object,
// whether it may be unloaded, so the count of what keeps it loaded (live
// instances, server locks, extra references to the class factory) is global.
// Only the objects of this DLL and LockServer change it, always atomically,
// because instances may be created in any apartment.
#ifndef CORVEX_COMPONENT_CORVEXMODULE_H
#define CORVEX_COMPONENT_CORVEXMODULE_H

#include <windows.h>

namespace CorvexModule {

// Called from DllMain only.
void attach(HINSTANCE instance);

HINSTANCE instance();

void lock();
void unlock();
bool isLocked();

} // namespace CorvexModule

#endif
