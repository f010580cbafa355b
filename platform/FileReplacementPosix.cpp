// FileReplacement on POSIX systems. The new file carries a lock (flock) for
// as long as its job has it open: a later job removes a file only when its
// process has ended and the lock is free, so that a job of the same number
// on another machine sharing the folder keeps its file. The same lock
// becomes the target's (TargetLock) once the file has replaced it.
#include "FileReplacement.h"

#include "FileSystem.h"
#include "TargetLock.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool processIsAlive(unsigned long process)
{
    return ::kill(static_cast<pid_t>(process), 0) == 0 || errno == EPERM;
}

// Makes target the new file's name without replacing a file of that name:
// a target that another program made meanwhile is kept. A file system that
// has no hard links gets a rename.
int moveToNewName(const std::string& from, const std::string& target)
{
    if (::link(from.c_str(), target.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    int error = errno;
    if (error != EPERM && error != EOPNOTSUPP && error != ENOTSUP && error != ENOSYS) {
        return error;
    }
    return std::rename(from.c_str(), target.c_str()) == 0 ? 0 : errno;
}

// Makes the rename itself last; a file system that cannot sync a folder
// has nothing to sync.
void syncFolder(const std::string& folder)
{
    int descriptor =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        FileSystem::syncDescriptor(descriptor);
        ::close(descriptor);
    }
}
} // namespace

unsigned long FileReplacement::processNumber()
{
    return static_cast<unsigned long>(::getpid());
}

int FileReplacement::createNew()
{
    struct stat status;
    bool targetExists = ::stat(target.c_str(), &status) == 0;
    // Readable by its maker only until it takes a target's mode: the target
    // may be private. A file that replaces none gets the mode any new file
    // gets.
    int opened =
        ::open(newPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, targetExists ? 0600 : 0666);
    if (opened < 0) {
        return errno;
    }
    ::flock(opened, LOCK_EX | LOCK_NB);
    descriptor = opened;
    made = true;
    return 0;
}

FILE* FileReplacement::openStream()
{
    int copy = ::dup(descriptor);
    if (copy < 0) {
        return nullptr;
    }
    FILE* stream = ::fdopen(copy, "wb");
    if (stream == nullptr) {
        ::close(copy);
    }
    return stream;
}

int FileReplacement::sync()
{
    return made ? FileSystem::syncDescriptor(descriptor) : EBADF;
}

int FileReplacement::replace(TargetLock* lock)
{
    if (!made) {
        return EBADF;
    }
    // The target as it is now: a user may have changed its mode meanwhile.
    struct stat status;
    bool targetExists = ::stat(target.c_str(), &status) == 0;
    if (targetExists) {
        // The owner first: a change of owner clears the set-id bits, which
        // the mode then gives back. A user who may not give the file away
        // keeps it, with the target's group where the user belongs to it.
        if (::fchown(descriptor, status.st_uid, status.st_gid) != 0) {
            (void)::fchown(descriptor, static_cast<uid_t>(-1), status.st_gid);
        }
        (void)::fchmod(descriptor, status.st_mode & 07777);
    }
    int error = 0;
    if (targetExists) {
        error = std::rename(newPath.c_str(), target.c_str()) == 0 ? 0 : errno;
    } else {
        error = moveToNewName(newPath, target);
    }
    if (error != 0) {
        return error;
    }
    made = false;
    replaced = true;
    syncFolder(FileSystem::directoryOf(target));
    if (lock != nullptr) {
        lock->holdReplacement(descriptor);
    } else {
        ::close(descriptor);
    }
    descriptor = -1;
    return 0;
}

void FileReplacement::discard()
{
    if (descriptor >= 0) {
        ::close(descriptor);
        descriptor = -1;
    }
    if (made) {
        ::unlink(newPath.c_str());
        made = false;
    }
}

void FileReplacement::removeAbandoned(const std::string& folder)
{
    DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
    if (listing == nullptr) {
        return;
    }
    while (const struct dirent* entry = ::readdir(listing)) {
        unsigned long process = 0;
        if (!madeBy(entry->d_name, process) || processIsAlive(process)) {
            continue;
        }
        std::string path = folder + entry->d_name;
        // Open for writing: over NFS a lock asks for it.
        int opened = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (opened < 0) {
            continue;
        }
        // Removed only while locked here, and only the file that was opened.
        struct stat open, named;
        if (::flock(opened, LOCK_EX | LOCK_NB) == 0 && ::fstat(opened, &open) == 0 &&
            S_ISREG(open.st_mode) && ::lstat(path.c_str(), &named) == 0 &&
            open.st_dev == named.st_dev && open.st_ino == named.st_ino) {
            ::unlink(path.c_str());
        }
        ::close(opened);
    }
    ::closedir(listing);
}
