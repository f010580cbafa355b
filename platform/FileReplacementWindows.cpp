// FileReplacement on Windows. The new file is open without delete sharing
// for as long as its job writes it, so no other job can remove it then; a
// later job removes it only once its process has ended. MoveFileExW renames
// it over the target in one step (without MOVEFILE_COPY_ALLOWED, which
// across volumes would copy over the target in place), written through to
// the disk.
#include "FileReplacement.h"

#include "FileSystem.h"
#include "TargetLock.h"
#include "Utf8Paths.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#define WIN32_LEAN_AND_MEAN
#include <aclapi.h>
#include <windows.h>

namespace {
// The attributes a replaced file keeps. Read-only is not among them: such a
// target is refused before anything is written.
constexpr DWORD KeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                 FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The C library's error number for a failed move.
int errorNumberOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_INVALID_NAME:
        return EINVAL;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    default:
        return EACCES;
    }
}

bool processIsAlive(unsigned long process)
{
    HANDLE handle = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(process));
    if (handle == nullptr) {
        // A process that is there but not ours to open is alive all the same.
        return GetLastError() == ERROR_ACCESS_DENIED;
    }
    bool running = WaitForSingleObject(handle, 0) == WAIT_TIMEOUT;
    CloseHandle(handle);
    return running;
}

// The target's owner and, when it does not inherit it from its folder as a
// new file does, its access list: a private file stays private. What the
// system does not permit (another user as owner) is left as it is.
void keepSecurity(const std::wstring& target, const std::wstring& replacement)
{
    PSID owner = nullptr;
    PACL access = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(target.c_str(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                              nullptr, &access, nullptr, &descriptor) != ERROR_SUCCESS) {
        return;
    }
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (access != nullptr && GetSecurityDescriptorControl(descriptor, &control, &revision) &&
        (control & SE_DACL_PROTECTED) != 0) {
        SetNamedSecurityInfoW(const_cast<wchar_t*>(replacement.c_str()), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, access, nullptr);
    }
    if (owner != nullptr) {
        SetNamedSecurityInfoW(const_cast<wchar_t*>(replacement.c_str()), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION, owner, nullptr, nullptr, nullptr);
    }
    LocalFree(descriptor);
}
} // namespace

unsigned long FileReplacement::processNumber()
{
    return static_cast<unsigned long>(GetCurrentProcessId());
}

int FileReplacement::createNew()
{
    std::wstring wide;
    if (!Utf8Paths::toWide(newPath, wide)) {
        return EINVAL;
    }
    int opened = _wopen(wide.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                        _S_IREAD | _S_IWRITE);
    if (opened < 0) {
        return errno;
    }
    descriptor = opened;
    made = true;
    return 0;
}

FILE* FileReplacement::openStream()
{
    int copy = _dup(descriptor);
    if (copy < 0) {
        return nullptr;
    }
    FILE* stream = _fdopen(copy, "wb");
    if (stream == nullptr) {
        _close(copy);
    }
    return stream;
}

int FileReplacement::sync()
{
    return made ? FileSystem::syncDescriptor(descriptor) : EBADF;
}

int FileReplacement::replace(TargetLock*)
{
    std::wstring from, to;
    if (!made || !Utf8Paths::toWide(newPath, from) || !Utf8Paths::toWide(target, to)) {
        return made ? EINVAL : EBADF;
    }
    // A file that is open cannot be moved.
    if (descriptor >= 0) {
        _close(descriptor);
        descriptor = -1;
    }
    DWORD attributes = GetFileAttributesW(to.c_str());
    bool targetExists = attributes != INVALID_FILE_ATTRIBUTES;
    if (targetExists) {
        if ((attributes & KeptAttributes) != 0) {
            SetFileAttributesW(from.c_str(), attributes & KeptAttributes);
        }
        keepSecurity(to, from);
    }
    // A target that did not exist is made, never one that appeared meanwhile overwritten.
    DWORD flags = MOVEFILE_WRITE_THROUGH | (targetExists ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!MoveFileExW(from.c_str(), to.c_str(), flags)) {
        return errorNumberOf(GetLastError());
    }
    made = false;
    replaced = true;
    return 0;
}

void FileReplacement::discard()
{
    if (descriptor >= 0) {
        _close(descriptor);
        descriptor = -1;
    }
    if (made) {
        Utf8Paths::removeFile(newPath);
        made = false;
    }
}

void FileReplacement::removeAbandoned(const std::string& folder)
{
    std::wstring pattern;
    if (!Utf8Paths::toWide(folder + "temp_*.tmp", pattern)) {
        return;
    }
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        std::string name = Utf8Paths::fromWide(found.cFileName, wcslen(found.cFileName));
        unsigned long process = 0;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !madeBy(name, process) ||
            processIsAlive(process)) {
            continue;
        }
        // A file some job still has open is not removed: the system refuses.
        Utf8Paths::removeFile(folder + name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}
