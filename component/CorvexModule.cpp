#include "CorvexModule.h"

namespace {

HINSTANCE moduleInstance = nullptr;
LONG lockCount = 0;
CRITICAL_SECTION jobSection;

} // namespace

namespace CorvexModule {

void attach(HINSTANCE instance)
{
    moduleInstance = instance;
    InitializeCriticalSection(&jobSection);
}

void detach()
{
    DeleteCriticalSection(&jobSection);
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
    return InterlockedCompareExchange(&lockCount, 0, 0) != 0;
}

JobGuard::JobGuard()
{
    EnterCriticalSection(&jobSection);
}

JobGuard::~JobGuard()
{
    LeaveCriticalSection(&jobSection);
}

} // namespace CorvexModule
