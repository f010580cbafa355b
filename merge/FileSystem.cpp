#include "FileSystem.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

#ifdef _WIN32
#include <io.h>
#include <process.h>

// File identity and atomic replacement need kernel32; the rest of the engine
// stays free of Windows headers, so only this file includes one.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace FileSystem {

bool seek(FILE* file, uint64_t position, int origin)
{
#ifdef _WIN32
    return _fseeki64(file, static_cast<__int64>(position), origin) == 0;
#else
    return fseeko(file, static_cast<off_t>(position), origin) == 0;
#endif
}

size_t readAt(FILE* file, uint64_t position, void* into, size_t count)
{
#ifdef _WIN32
    if (!seek(file, position, SEEK_SET)) {
        return 0;
    }
    return std::fread(into, 1, count, file);
#else
    int descriptor = fileno(file);
    char* target = static_cast<char*>(into);
    size_t done = 0;
    while (done < count) {
        ssize_t got =
            pread(descriptor, target + done, count - done, static_cast<off_t>(position + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    return done;
#endif
}

uint64_t tell(FILE* file)
{
#ifdef _WIN32
    __int64 position = _ftelli64(file);
#else
    off_t position = ftello(file);
#endif
    return position < 0 ? 0 : static_cast<uint64_t>(position);
}

FILE* createExclusive(const char* path)
{
#ifdef _WIN32
    int descriptor = _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (descriptor < 0) {
        return nullptr;
    }
    FILE* file = _fdopen(descriptor, "wb");
    if (file == nullptr) {
        _close(descriptor);
    }
#else
    int descriptor = ::open(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (descriptor < 0) {
        return nullptr;
    }
    FILE* file = fdopen(descriptor, "wb");
    if (file == nullptr) {
        ::close(descriptor);
    }
#endif
    return file;
}

#ifdef _WIN32
static bool fileIdentity(const char* path, BY_HANDLE_FILE_INFORMATION& information)
{
    // Backup semantics let directories open too, so a directory is compared as well.
    HANDLE handle = CreateFileA(path, FILE_READ_ATTRIBUTES,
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

int replaceFile(const char* source, const char* target)
{
    // Copy allowed: a target on another volume is still replaced in one step.
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH;
    if (MoveFileExA(source, target, flags) != 0) {
        return 0;
    }
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_INVALID_NAME:
        return EINVAL;
    default:
        return EACCES;
    }
}
#else
bool sameFile(const char* first, const char* second)
{
    struct stat a, b;
    if (::stat(first, &a) != 0 || ::stat(second, &b) != 0) {
        return false;
    }
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

static std::string directoryOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

int replaceFile(const char* source, const char* target)
{
    if (std::rename(source, target) == 0) {
        return 0;
    }
    if (errno != EXDEV) {
        return errno;
    }
    // Another file system: copy beside the target first, then rename there,
    // so the target is still replaced in one step.
    FILE* in = std::fopen(source, "rb");
    if (in == nullptr) {
        return errno;
    }
    std::string beside;
    FILE* out = nullptr;
    for (unsigned attempt = 0; attempt < 100 && out == nullptr; ++attempt) {
        beside = directoryOf(target) + "temp_" + uniqueNamePart(attempt) + ".tmp";
        out = createExclusive(beside.c_str());
        if (out == nullptr && errno != EEXIST) {
            break;
        }
    }
    if (out == nullptr) {
        int error = errno;
        std::fclose(in);
        return error;
    }
    bool copied = copyContents(in, out);
    int error = errno;
    std::fclose(in);
    if (std::fclose(out) != 0 && copied) {
        copied = false;
        error = errno;
    }
    if (!copied) {
        std::remove(beside.c_str());
        return error;
    }
    if (std::rename(beside.c_str(), target) != 0) {
        error = errno;
        std::remove(beside.c_str());
        return error;
    }
    std::remove(source);
    return 0;
}
#endif

bool isRegularFile(FILE* file)
{
#ifdef _WIN32
    struct _stat64 status;
    return _fstat64(_fileno(file), &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFREG;
#else
    struct stat status;
    return ::fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
#endif
}

bool copyContents(FILE* source, FILE* destination)
{
    // Copy block: large enough that a copy costs few system calls.
    const size_t blockSize = 64 * 1024;
    std::vector<char> block(blockSize);
    for (;;) {
        size_t got = std::fread(block.data(), 1, block.size(), source);
        if (got > 0 && std::fwrite(block.data(), 1, got, destination) != got) {
            return false;
        }
        if (got < block.size()) {
            if (std::ferror(source)) {
                return false;
            }
            break;
        }
    }
    return std::fflush(destination) == 0;
}

std::string uniqueNamePart(unsigned attempt)
{
#ifdef _WIN32
    unsigned long process = static_cast<unsigned long>(_getpid());
#else
    unsigned long process = static_cast<unsigned long>(getpid());
#endif
    unsigned long long ticks = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    char text[64];
    std::snprintf(text, sizeof text, "%lu_%llx_%u", process, ticks & 0xffffffffffULL, attempt);
    return text;
}

} // namespace FileSystem
