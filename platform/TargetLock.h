// TargetLock: one job at a time on a file that jobs read and then write
// again, such as the target of an in-place append. A job takes the lock
// before it first looks at the target and keeps it until it has written the
// target for the last time, so that a second job on the same target waits
// and then works on the first one's result: no update is lost, however the
// target is written (replaced by a new file, or written at its end in place).
//
// The lock is the system's, so it ends with the job however the job ends (a
// killed job holds nothing), and it holds between processes and between
// threads of one process alike. It binds only jobs that take it: other
// programs may still write the file.
//
// On POSIX systems it is a lock (flock) on the target file itself, or on its
// folder while the target does not exist yet. A file that takes the target's
// place is locked before it is renamed there (FileReplacement::replace), and
// a job that was waiting on the file it replaced sees that the name now
// names another file and waits on that one. On Windows, where a file that is
// open cannot be replaced, it is a named mutex of the target's full path.
//
// platform/TargetLockPosix.cpp and platform/TargetLockWindows.cpp implement it.
#ifndef CORVEX_PLATFORM_TARGETLOCK_H
#define CORVEX_PLATFORM_TARGETLOCK_H

#include <cstdint>
#include <string>

class TargetLock
{
public:
    TargetLock() = default;
    // Waits for the lock of the file at path (see acquire).
    explicit TargetLock(const std::string& path) { acquire(path); }
    ~TargetLock() { release(); }
    TargetLock(const TargetLock&) = delete;
    TargetLock& operator=(const TargetLock&) = delete;

    // Waits until no other job holds the lock of the file at path (a symbolic
    // link stands for the file it names; the file need not exist yet), then
    // holds it. Where there is nothing to lock (a device, a folder, a file
    // that cannot be opened, which the job then reports), it returns at once
    // and holds nothing.
    void acquire(const std::string& path);
    void release();
    bool isHeld() const { return held; }

private:
    friend class FileReplacement;
    // The file whose descriptor is given, locked already, has just taken the
    // locked file's place: the lock is held on it from now on.
    void holdReplacement(int descriptor);

    // The locked descriptor on POSIX systems, the mutex on Windows.
    intptr_t handle = 0;
    bool held = false;
};

#endif
