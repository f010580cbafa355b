/*
 * Keeps the module handle and one interlocked counter that decides whether the DLL is locked.
 */
#include "CorvexModule.h"

namespace {

HINSTANCE moduleInstance = nullptr;
LONG lockCount = 0;

} // namespace

namespace CorvexModule {

void attach(HINSTANCE instance)
{
    moduleInstance = instance;
}

HINSTANCE instance()
{
    return moduleInstance;
}

void lock()
{
    InterlockedIncrement(&lockCount);
}

void unlock()
{
    InterlockedDecrement(&lockCount);
}

bool isLocked()
{
    // Exchanging 0 for 0 leaves the count unchanged and reads it atomically.
    return InterlockedCompareExchange(&lockCount, 0, 0) != 0;
}

} // namespace CorvexModule
