// FileSystem on POSIX systems.
#include "FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileSystem {

unsigned long processNumber()
{
    return static_cast<unsigned long>(getpid());
}

FILE* createExclusive(const char* path)
{
    int descriptor = ::open(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (descriptor < 0) {
        return nullptr;
    }
    FILE* file = fdopen(descriptor, "wb");
    if (file == nullptr) {
        ::close(descriptor);
    }
    return file;
}

bool skipForward(FILE* file, uint64_t count)
{
    int descriptor = fileno(file);
    int flags = fcntl(descriptor, F_GETFL);
    // Appending writes would land at the end whatever the position.
    if (flags < 0 || (flags & O_APPEND) != 0 || !isRegularFile(file) ||
        count > static_cast<uint64_t>(INT64_MAX)) {
        return false;
    }
    return fseeko(file, static_cast<off_t>(count), SEEK_CUR) == 0;
}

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
    FILE* out = createTemporary(directoryOf(target), beside);
    if (out == nullptr) {
        int error = errno;
        std::fclose(in);
        return error;
    }
    int error = copyAndClose(in, out, beside.c_str());
    if (error != 0) {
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

bool isRegularFile(FILE* file)
{
    struct stat status;
    return ::fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
}

int truncateAt(FILE* file, uint64_t size)
{
    if (ftruncate(fileno(file), static_cast<off_t>(size)) != 0) {
        return errno != 0 ? errno : EIO;
    }
    return seekTo(file, size);
}

int seekTo(FILE* file, uint64_t offset)
{
    if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) {
        return errno != 0 ? errno : EIO;
    }
    return 0;
}

} // namespace FileSystem
