// FileSystem: the parts that every platform shares.
#include "FileSystem.h"

#include "FormatMessage.h"
#include "Utf8Paths.h"

#include <cerrno>
#include <chrono>
#include <vector>

namespace FileSystem {

// Defined by the platform's file.
unsigned long processNumber();

namespace {
// Attempts with fresh names before giving up on a folder.
constexpr unsigned MaximumAttempts = 100;
constexpr const char* TemporaryNameFormat = "temp_%lu_%llx_%u.tmp";
// Bits of the clock that go into a temporary name.
constexpr unsigned long long ClockBits = 0xffffffffffULL;
// Copy block: large enough that a copy costs few system calls.
constexpr size_t CopyBlockSize = 64 * 1024;
} // namespace

FILE* createTemporary(const std::string& directory, std::string& name)
{
    for (unsigned attempt = 0; attempt < MaximumAttempts; ++attempt) {
        unsigned long long ticks = static_cast<unsigned long long>(
            std::chrono::steady_clock::now().time_since_epoch().count());
        name = directory + formatMessage(TemporaryNameFormat, processNumber(), ticks & ClockBits,
                                         attempt);
        errno = 0;
        FILE* file = createExclusive(name.c_str());
        if (file != nullptr || errno != EEXIST) {
            return file;
        }
    }
    return nullptr;
}

int copyAndClose(FILE* source, FILE* destination, const char* destinationPath)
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
    if (error != 0) {
        // The destination was made for the copy; a partial copy is no copy.
        Utf8Paths::removeFile(destinationPath);
    }
    return error;
}

} // namespace FileSystem
