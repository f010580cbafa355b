// TargetLock on Windows: a named mutex per target, so that the lock asks for
// no open handle on the target (a file that is open cannot be replaced) and
// holds whether the target exists or not. Its name is a hash of the target's
// full path as the file system spells it (links followed, case folded), in
// the Global namespace, so that jobs in every session of the machine meet on
// it. A mutex whose holder died is handed to the next job as abandoned,
// which the lock takes as free: the dead job replaced nothing by halves.
#include "TargetLock.h"

#include "FileSystem.h"
#include "Utf8Paths.h"

#include <vector>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {
// How long a job waits between attempts to open a mutex that another user's
// job holds (and may not share): it is there until that job ends.
constexpr DWORD RetryMilliseconds = 100;

// The path that every spelling of one file comes to: full, without "." and
// "..", its folder as the file system names it, upper case.
std::wstring canonicalPath(const std::string& path)
{
    std::wstring wide;
    if (!Utf8Paths::toWide(FileSystem::resolveLinks(path), wide)) {
        return std::wstring();
    }
    std::vector<wchar_t> full(MAX_PATH);
    DWORD length =
        GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length >= full.size()) {
        full.resize(length + 1);
        length =
            GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    std::wstring canonical = length > 0 ? std::wstring(full.data(), length) : wide;
    // The folder's own spelling (short names and case as stored), the name kept.
    size_t separator = canonical.find_last_of(L"\\/");
    if (separator != std::wstring::npos) {
        std::wstring folder = canonical.substr(0, separator + 1);
        HANDLE handle = CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            std::vector<wchar_t> named(MAX_PATH);
            DWORD got =
                GetFinalPathNameByHandleW(handle, named.data(), static_cast<DWORD>(named.size()),
                                          FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
            if (got >= named.size()) {
                named.resize(got + 1);
                got = GetFinalPathNameByHandleW(handle, named.data(),
                                                static_cast<DWORD>(named.size()),
                                                FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
            }
            CloseHandle(handle);
            if (got > 0 && got < named.size()) {
                canonical =
                    std::wstring(named.data(), got) + L"\\" + canonical.substr(separator + 1);
            }
        }
    }
    // File names compare without case on Windows.
    std::vector<wchar_t> upper(canonical.size() + 1);
    int mapped = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, canonical.c_str(),
                               static_cast<int>(canonical.size()), upper.data(),
                               static_cast<int>(upper.size()), nullptr, nullptr, 0);
    return mapped > 0 ? std::wstring(upper.data(), static_cast<size_t>(mapped)) : canonical;
}

// A mutex name may hold no backslash and is limited in length: a 64-bit
// FNV-1a hash of the path stands for it. Two paths of one hash only share a
// lock, which costs a wait, never a lost update.
std::wstring mutexName(const std::wstring& path)
{
    unsigned long long hash = 14695981039346656037ULL;
    for (wchar_t c : path) {
        for (int shift = 0; shift < 16; shift += 8) {
            hash ^= (static_cast<unsigned>(c) >> shift) & 0xff;
            hash *= 1099511628211ULL;
        }
    }
    std::wstring name = L"Global\\corvex-target-";
    for (int shift = 60; shift >= 0; shift -= 4) {
        name += L"0123456789abcdef"[(hash >> shift) & 0xf];
    }
    return name;
}
} // namespace

void TargetLock::acquire(const std::string& path)
{
    release();
    std::wstring canonical = canonicalPath(path);
    if (canonical.empty()) {
        return;
    }
    std::wstring name = mutexName(canonical);
    HANDLE mutex = nullptr;
    for (;;) {
        mutex = CreateMutexW(nullptr, FALSE, name.c_str());
        if (mutex != nullptr) {
            break;
        }
        if (GetLastError() != ERROR_ACCESS_DENIED) {
            return;
        }
        Sleep(RetryMilliseconds);
    }
    DWORD waited = WaitForSingleObject(mutex, INFINITE);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        CloseHandle(mutex);
        return;
    }
    handle = reinterpret_cast<intptr_t>(mutex);
    held = true;
}

void TargetLock::release()
{
    if (held) {
        HANDLE mutex = reinterpret_cast<HANDLE>(handle);
        ReleaseMutex(mutex);
        CloseHandle(mutex);
        held = false;
    }
}

// The lock is the path's, not the file's: the file that took the target's
// place is under it already. FileReplacement does not call this on Windows.
void TargetLock::holdReplacement(int) {}
