// TargetLock on POSIX systems: flock, which belongs to one open file (not to
// the process, as fcntl's locks do), so that two threads of one process
// exclude each other as two processes do.
#include "TargetLock.h"

#include "FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
int lockWaiting(int descriptor)
{
    int result;
    while ((result = ::flock(descriptor, LOCK_EX)) != 0 && errno == EINTR) {
    }
    return result;
}

// True while path still names the file that descriptor has open.
bool stillNames(const std::string& path, int descriptor)
{
    struct stat named, open;
    return ::stat(path.c_str(), &named) == 0 && ::fstat(descriptor, &open) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// Over NFS a lock is one of fcntl's, which asks for a file open for
// writing: the target is opened so (nothing is written) only there.
int openLockedForWriting(const std::string& path)
{
    int descriptor = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (descriptor >= 0 && lockWaiting(descriptor) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

bool isMissing(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) != 0 && errno == ENOENT;
}
} // namespace

void TargetLock::acquire(const std::string& path)
{
    release();
    std::string target = FileSystem::resolveLinks(path);
    for (;;) {
        // Non-blocking: a pipe would wait for a writer here.
        int descriptor = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        bool missing = descriptor < 0 && errno == ENOENT;
        if (descriptor < 0 && !missing) {
            return;
        }
        if (missing) {
            // Jobs that would each make the target wait on its folder.
            std::string folder = FileSystem::directoryOf(target);
            descriptor =
                ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (descriptor < 0) {
                return;
            }
        } else {
            struct stat status;
            if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
                ::close(descriptor);
                return;
            }
        }
        if (lockWaiting(descriptor) != 0) {
            bool overNfs = errno == EBADF && !missing;
            ::close(descriptor);
            descriptor = overNfs ? openLockedForWriting(target) : -1;
            if (descriptor < 0) {
                return;
            }
        }
        // While this job waited, the one before may have replaced the target
        // or made it: then the lock to take is that of the file there now.
        if (missing ? isMissing(target) : stillNames(target, descriptor)) {
            handle = descriptor;
            held = true;
            return;
        }
        ::close(descriptor);
    }
}

void TargetLock::release()
{
    if (held) {
        // Closing the descriptor ends the lock.
        ::close(static_cast<int>(handle));
        held = false;
    }
}

void TargetLock::holdReplacement(int descriptor)
{
    release();
    handle = descriptor;
    held = true;
}
