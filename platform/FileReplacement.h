// FileReplacement: a new file beside a target that takes the target's place
// in one step once it is complete, so that at every moment the target holds
// either what it held or the whole new content, never part of it, also when
// the job dies (a rename within one folder is atomic). It is how a job
// writes a file that a user may already have: the output of a join, an
// in-place target, the copy that makes a missing target.
//
// The new file is created exclusively in the folder of the file that target
// names (a symbolic link is followed, so that the file it points to is
// replaced and the link stays), under a temporary name "temp_PID_…tmp". It
// takes the target's mode and owner (where the system permits) when it
// replaces it, is flushed to the disk before the rename, and the folder after
// it. A job that dies leaves its new file behind; the next job that makes one
// in that folder removes it, once no living job holds it (its process has
// ended and, on POSIX systems, no lock is on it).
//
// platform/FileReplacement.cpp names and lists the files; the POSIX and the
// Windows file do the rest.
#ifndef CORVEX_PLATFORM_FILEREPLACEMENT_H
#define CORVEX_PLATFORM_FILEREPLACEMENT_H

#include <cstdio>
#include <string>

class TargetLock;

class FileReplacement
{
public:
    FileReplacement() = default;
    ~FileReplacement() { discard(); }
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Makes the new file beside target: 0, or the C library's error number
    // (path() then names the last name tried).
    int create(const std::string& target);
    bool isCreated() const { return made; }
    // The new file's path.
    const std::string& path() const { return newPath; }

    // A stream that writes the new file from its start, owned by the caller,
    // who closes it before replace. Null with errno set when it cannot be made.
    FILE* openStream();

    // Hands the new file's content to the disk: 0, or the error number.
    int sync();
    // Gives the new file the target's mode and owner and renames it to the
    // target's name, replacing the target (a target that did not exist is
    // made, never one that appeared meanwhile overwritten); the folder is
    // synced after. When lock is given, it holds the new file from then on.
    // 0, or the error number: the target is then as it was.
    int replace(TargetLock* lock);
    // Removes the new file unless it has replaced the target.
    void discard();

    // Removes from folder ("" for the current one, else ending in a
    // separator) the new files of jobs that have ended without replacing or
    // removing them.
    static void removeAbandoned(const std::string& folder);

private:
    // The platform's half of create: the new file made exclusively at
    // newPath. 0, or the error number.
    int createNew();
    // The process whose job made the file of this name; false for a name
    // that no job gives.
    static bool madeBy(const std::string& name, unsigned long& process);
    static unsigned long processNumber();

    std::string target; // the file replaced, links followed
    std::string newPath;
    int descriptor = -1; // the C library's descriptor of the new file
    bool made = false;   // the new file is this object's to remove
    bool replaced = false;
};

#endif
