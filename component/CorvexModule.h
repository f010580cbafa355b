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
void detach();

HINSTANCE instance();

void lock();
void unlock();
bool isLocked();

// The engine keeps its open files process-wide, so two append jobs must not
// overlap even when they run on objects of different apartments.
class JobGuard
{
public:
    JobGuard();
    ~JobGuard();
    JobGuard(const JobGuard&) = delete;
    JobGuard& operator=(const JobGuard&) = delete;
};

} // namespace CorvexModule

#endif
