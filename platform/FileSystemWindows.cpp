// FileSystem on Windows: the C runtime's wide and 64-bit calls, and kernel32 for
// file identity and the replacement of one file by another. Paths come in as
// UTF-8 and become UTF-16 through Utf8Paths before any call takes them.
#include "FileSystem.h"

#include "Utf8Paths.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace FileSystem {

unsigned long processNumber()
{
    return static_cast<unsigned long>(_getpid());
}

FILE* createExclusive(const char* path)
{
    std::wstring widePath;
    if (!Utf8Paths::toWide(path, widePath)) {
        errno = EINVAL;
        return nullptr;
    }
    int descriptor =
        _wopen(widePath.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (descriptor < 0) {
        return nullptr;
    }
    FILE* file = _fdopen(descriptor, "wb");
    if (file == nullptr) {
        _close(descriptor);
    }
    return file;
}

static bool fileIdentity(const char* path, BY_HANDLE_FILE_INFORMATION& information)
{
    std::wstring widePath;
    if (!Utf8Paths::toWide(path, widePath)) {
        return false;
    }
    // Backup semantics let directories open too, so a directory is compared as well.
    HANDLE handle = CreateFileW(widePath.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool known = GetFileInformationByHandle(handle, &information) != 0;
    CloseHandle(handle);
    return known;
}

bool sameFile(const char* first, const char* second)
{
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    if (!fileIdentity(first, a) || !fileIdentity(second, b)) {
        return false;
    }
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

// The C library's error number that the messages of a failed replacement
// explain.
static int errorNumberOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_INVALID_NAME:
        return EINVAL;
    default:
        return EACCES;
    }
}

// The folder of path as a prefix for a name in it: "" for the current one.
static std::string directoryOf(const std::string& path)
{
    size_t separator = path.find_last_of("\\/");
    if (separator != std::string::npos) {
        return path.substr(0, separator + 1);
    }
    // "C:name" lies in the current folder of drive C.
    if (path.size() >= 2 && path[1] == ':') {
        return path.substr(0, 2);
    }
    return std::string();
}

// A rename that replaces target in one step. Without MOVEFILE_COPY_ALLOWED:
// across volumes Windows would copy over the target in place, and a failure
// part way would leave it truncated.
static bool moveOver(const std::wstring& source, const std::wstring& target)
{
    return MoveFileExW(source.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

int replaceFile(const char* source, const char* target)
{
    std::wstring wideSource, wideTarget;
    if (!Utf8Paths::toWide(source, wideSource) || !Utf8Paths::toWide(target, wideTarget)) {
        return EINVAL;
    }
    if (moveOver(wideSource, wideTarget)) {
        return 0;
    }
    DWORD error = GetLastError();
    if (error != ERROR_NOT_SAME_DEVICE) {
        return errorNumberOf(error);
    }
    // Another volume: copy beside the target first, then move there, so the
    // target is still replaced in one step.
    errno = 0;
    FILE* in = Utf8Paths::openFile(source, "rb");
    if (in == nullptr) {
        return errno != 0 ? errno : EIO;
    }
    std::string beside;
    FILE* out = createTemporary(directoryOf(target), beside);
    if (out == nullptr) {
        int copyError = errno != 0 ? errno : EIO;
        std::fclose(in);
        return copyError;
    }
    // A failed copy removes what it wrote.
    int copyError = copyAndClose(in, out, beside.c_str());
    if (copyError != 0) {
        return copyError;
    }
    std::wstring wideBeside;
    Utf8Paths::toWide(beside, wideBeside);
    if (!moveOver(wideBeside, wideTarget)) {
        error = GetLastError();
        DeleteFileW(wideBeside.c_str());
        return errorNumberOf(error);
    }
    DeleteFileW(wideSource.c_str());
    return 0;
}

// Plain writes: a file without the sparse attribute would get its zeros
// written by the system all the same, and the attribute is not worth its
// cost for the rare long run of zeros.
bool skipForward(FILE*, uint64_t)
{
    return false;
}

bool isRegularFile(FILE* file)
{
    struct _stat64 status;
    return _fstat64(_fileno(file), &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFREG;
}

int seekTo(FILE* file, uint64_t offset)
{
    if (_fseeki64(file, static_cast<__int64>(offset), SEEK_SET) != 0) {
        return errno != 0 ? errno : EIO;
    }
    return 0;
}

int truncateAt(FILE* file, uint64_t size)
{
    int error = _chsize_s(_fileno(file), static_cast<__int64>(size));
    if (error != 0) {
        return error;
    }
    return seekTo(file, size);
}

} // namespace FileSystem
