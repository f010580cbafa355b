// FileSystem on POSIX systems.
#include "FileSystem.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace FileSystem {

namespace {
// Links followed before the chain counts as a loop, as the kernel counts them.
constexpr int MaximumLinks = 40;

bool isRegularFile(FILE* file)
{
    struct stat status;
    return ::fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
}
} // namespace

FileFacts factsOf(const std::string& path)
{
    FileFacts facts;
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) {
        return facts;
    }
    facts.exists = true;
    facts.regular = S_ISREG(status.st_mode);
    facts.links = static_cast<uint32_t>(status.st_nlink);
    // As the running user, with its own rights: root may write a file of mode 0444.
    facts.writable = ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
    return facts;
}

// The text of the symbolic link at path; false when path is no link.
static bool readLink(const std::string& path, std::string& text)
{
    std::vector<char> buffer(256);
    for (;;) {
        ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0) {
            return false;
        }
        if (static_cast<size_t>(length) < buffer.size()) {
            text.assign(buffer.data(), static_cast<size_t>(length));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string resolveLinks(const std::string& path)
{
    std::string current = path, text;
    for (int hop = 0; hop < MaximumLinks; ++hop) {
        if (!readLink(current, text) || text.empty()) {
            return current;
        }
        // A relative link is read from the folder that holds it.
        current = text[0] == '/' ? text : directoryOf(current) + text;
    }
    return path;
}

std::string directoryOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool sameFile(const char* first, const char* second)
{
    struct stat a, b;
    if (::stat(first, &a) != 0 || ::stat(second, &b) != 0) {
        return false;
    }
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int syncDescriptor(int descriptor)
{
    while (::fsync(descriptor) != 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

bool canStartWriteback()
{
#if defined(__linux__)
    return true;
#else
    return false;
#endif
}

void startWriteback(int descriptor, uint64_t offset, uint64_t length)
{
#if defined(__linux__)
    ::sync_file_range(descriptor, static_cast<off_t>(offset), static_cast<off_t>(length),
                      SYNC_FILE_RANGE_WRITE);
#else
    (void)descriptor;
    (void)offset;
    (void)length;
#endif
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

PathKind pathKind(const char* path)
{
    struct stat status;
    if (::stat(path, &status) != 0) {
        return PathKind::Missing;
    }
    return S_ISREG(status.st_mode)   ? PathKind::File
           : S_ISDIR(status.st_mode) ? PathKind::Folder
                                     : PathKind::Other;
}

bool listFolder(const char* path, std::vector<std::string>& names)
{
    DIR* folder = ::opendir(path);
    if (folder == nullptr) {
        return false;
    }
    while (const struct dirent* entry = ::readdir(folder)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    ::closedir(folder);
    return true;
}

bool findMatches(const char* pattern, std::vector<std::string>& paths)
{
    (void)pattern;
    (void)paths;
    return false;
}

} // namespace FileSystem
