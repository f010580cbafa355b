// FileSystem: the few file operations the C library does not give portably:
// 64-bit positions, exclusive creation, file identity and the atomic
// replacement of one file by another. Windows is reached through a handful of
// kernel32 declarations, so no Windows header enters the engine.
#ifndef CORVEX_MERGE_FILESYSTEM_H
#define CORVEX_MERGE_FILESYSTEM_H

#include <cstdint>
#include <cstdio>
#include <string>

namespace FileSystem {
bool seek(FILE* file, uint64_t position, int origin);
uint64_t tell(FILE* file);
// Reads up to count bytes from position on; fewer only at the end of the file
// or on an error. Where the platform has pread this is one system call and
// leaves the file's position alone (the file must be unbuffered, since stdio
// would not see the read); elsewhere it seeks and reads.
size_t readAt(FILE* file, uint64_t position, void* into, size_t count);

// Creates path for writing ("wb") only when no file of that name exists;
// null with errno set otherwise.
FILE* createExclusive(const char* path);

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

// Copies all bytes of source to destination; errno is left from the failing call.
bool copyContents(FILE* source, FILE* destination);

std::string uniqueNamePart(unsigned attempt);
} // namespace FileSystem

#endif
