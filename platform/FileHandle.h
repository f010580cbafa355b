// FileHandle: a C library file that is closed with its owner.
#ifndef CORVEX_PLATFORM_FILEHANDLE_H
#define CORVEX_PLATFORM_FILEHANDLE_H

#include <cstdio>
#include <memory>

struct FileCloser
{
    void operator()(FILE* file) const { std::fclose(file); }
};

using FileHandle = std::unique_ptr<FILE, FileCloser>;

#endif
