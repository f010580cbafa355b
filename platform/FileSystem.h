// FileSystem: the few file operations of the job frame that the C library
// does not give portably: exclusive creation, file identity and the atomic
// replacement of one file by another. The platform parts live in
// FileSystemPosix.cpp and FileSystemWindows.cpp beside it; one of them is
// built. platform/ is where the platform's headers enter, for the reader and
// the engine alike (but for the CNG backend of the reader's cryptography).
// Paths are UTF-8, as everywhere in the engine (Utf8Paths).
#ifndef CORVEX_PLATFORM_FILESYSTEM_H
#define CORVEX_PLATFORM_FILESYSTEM_H

#include <cstdint>
#include <cstdio>
#include <string>

namespace FileSystem {
// Creates path for writing ("wb") only when no file of that name exists;
// null with errno set otherwise.
FILE* createExclusive(const char* path);

// Creates a new file "temp_<unique>.tmp" in directory ("" for the current
// one, else ending in a separator, or a drive such as "C:") for writing;
// name gets its path. Null
// with errno set (and name the last one tried) when none can be made.
FILE* createTemporary(const std::string& directory, std::string& name);

// True when both paths name one existing file (same device and file number),
// however they are spelt.
bool sameFile(const char* first, const char* second);

// Replaces target by source in one step: target holds either its old or its
// new content at every moment, never nothing. Falls back to a copy beside the
// target when source lies on another file system. Returns 0, or the C
// library's error number of the failure.
int replaceFile(const char* source, const char* target);

// True when the open file is a plain file (not a device, pipe or terminal).
bool isRegularFile(FILE* file);

// Moves the write position of file count bytes on, leaving a hole that
// reads as zeros, where that is safe: a plain file not opened for appending,
// on a platform whose files keep such holes unwritten. false (nothing done)
// otherwise, and the caller writes the zeros.
bool skipForward(FILE* file, uint64_t count);

// Copies the rest of source into destination, which was made for the copy:
// both are closed, and destination (its path given) is removed when the copy
// fails. Returns 0, or the C library's error number of the failure.
int copyAndClose(FILE* source, FILE* destination, const char* destinationPath);

// Cuts a file opened for writing (its stdio buffer flushed) to size bytes and
// moves its position there. Returns 0, or the C library's error number.
int truncateAt(FILE* file, uint64_t size);

// Moves the position of an open file to offset bytes from its start.
// Returns 0, or the C library's error number.
int seekTo(FILE* file, uint64_t offset);
} // namespace FileSystem

#endif
