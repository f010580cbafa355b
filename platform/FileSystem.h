// FileSystem: the few file operations of the job frame that the C library
// does not give portably: file identity and kind, symbolic links, flushing
// to the disk, holes and cutting a file back. The platform parts live in
// FileSystemPosix.cpp and FileSystemWindows.cpp beside it; one of them is
// built. platform/ is where the platform's headers enter, for the reader and
// the engine alike (but for the CNG backend of the reader's cryptography).
// A file that replaces another is FileReplacement's, the lock of a target
// TargetLock's.
// Paths are UTF-8, as everywhere in the engine (Utf8Paths).
#ifndef CORVEX_PLATFORM_FILESYSTEM_H
#define CORVEX_PLATFORM_FILESYSTEM_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace FileSystem {
// What the job frame asks of a file before it writes one to take its place.
// A symbolic link is followed.
struct FileFacts
{
    bool exists = false;
    bool regular = false;  // a plain file, not a folder, device or pipe
    bool writable = false; // the running user may write it (it is not read-only)
    uint32_t links = 0;    // the names it has (more than one: hard links)
};
FileFacts factsOf(const std::string& path);

// The path of the file that a write through path reaches: every symbolic
// link at its end followed, whether or not the file it names exists. path
// itself when it is no link, and when the links cannot be followed (a loop:
// the open that follows reports it).
std::string resolveLinks(const std::string& path);

// The folder of path as a prefix for a name beside it: "" for the current
// one, else ending in a separator (or a drive such as "C:" on Windows).
std::string directoryOf(const std::string& path);

// True when both paths name one existing file (same device and file number),
// however they are spelt.
bool sameFile(const char* first, const char* second);

// Hands what was written to the file (its stdio buffer first) to the disk,
// so that it survives a power loss: before a file is renamed into place, or
// once a file written in place is complete. Returns 0, or the C library's
// error number.
int syncFile(FILE* file);
// The same for a descriptor of the C library.
int syncDescriptor(int descriptor);
// Where the system can be asked to begin writing a range of a file to the
// disk without waiting for it (Linux), that asks it: the sync that follows
// then waits for less. Whether it can; nothing is reported.
bool canStartWriteback();
void startWriteback(int descriptor, uint64_t offset, uint64_t length);

// What a path names.
enum class PathKind
{
    Missing,
    File,   // a plain file
    Folder,
    Other,  // a device, a pipe, ...
};
PathKind pathKind(const char* path);

// The names of the entries of a folder (no "." or ".."), in the order the
// system gives them; false when the folder cannot be read.
bool listFolder(const char* path, std::vector<std::string>& names);

// The paths of the files that a pattern with the wildcards * and ? in its
// last component matches, as cmd.exe leaves such patterns to the program
// on Windows; false when none matches. Only Windows programs need it: a
// POSIX shell expands wildcards itself.
bool findMatches(const char* pattern, std::vector<std::string>& paths);

// Moves the write position of file count bytes on, leaving a hole that
// reads as zeros, where that is safe: a plain file not opened for appending,
// on a platform whose files keep such holes unwritten. false (nothing done)
// otherwise, and the caller writes the zeros.
bool skipForward(FILE* file, uint64_t count);

// Copies the rest of source into destination and closes both. Returns 0, or
// the C library's error number of the first failure.
int copyAndClose(FILE* source, FILE* destination);

// Cuts a file opened for writing (its stdio buffer flushed) to size bytes and
// moves its position there. Returns 0, or the C library's error number.
int truncateAt(FILE* file, uint64_t size);

// Moves the position of an open file to offset bytes from its start.
// Returns 0, or the C library's error number.
int seekTo(FILE* file, uint64_t offset);
} // namespace FileSystem

#endif
