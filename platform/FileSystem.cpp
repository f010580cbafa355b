// FileSystem: the parts that every platform shares.
#include "FileSystem.h"

#include <cerrno>
#include <vector>

namespace FileSystem {

namespace {
// Copy block: large enough that a copy costs few system calls.
constexpr size_t CopyBlockSize = 64 * 1024;
} // namespace

int syncFile(FILE* file)
{
    errno = 0;
    if (std::fflush(file) != 0) {
        return errno != 0 ? errno : EIO;
    }
    return syncDescriptor(fileno(file));
}

int copyAndClose(FILE* source, FILE* destination)
{
    std::vector<char> block(CopyBlockSize);
    int error = 0;
    errno = 0;
    for (;;) {
        size_t got = std::fread(block.data(), 1, block.size(), source);
        if (got > 0 && std::fwrite(block.data(), 1, got, destination) != got) {
            error = errno != 0 ? errno : EIO;
            break;
        }
        if (got < block.size()) {
            if (std::ferror(source)) {
                error = errno != 0 ? errno : EIO;
            }
            break;
        }
    }
    if (error == 0 && std::fflush(destination) != 0) {
        error = errno != 0 ? errno : EIO;
    }
    std::fclose(source);
    errno = 0;
    if (std::fclose(destination) != 0 && error == 0) {
        error = errno != 0 ? errno : EIO;
    }
    return error;
}

} // namespace FileSystem
