// FileReplacement: the parts that every platform shares, the temporary names.
#include "FileReplacement.h"

#include "FileSystem.h"
#include "FormatMessage.h"

#include <cerrno>
#include <chrono>

namespace {
// Attempts with fresh names before giving up on a folder.
constexpr unsigned MaximumAttempts = 100;
// The process, bits of the clock and the attempt: unique in the folder
// while the process lives, and the process tells whether the file's job is
// still running.
constexpr const char* TemporaryNameFormat = "temp_%lu_%llx_%u.tmp";
constexpr const char* TemporaryPrefix = "temp_";
constexpr const char* TemporarySuffix = ".tmp";
// Bits of the clock that go into a temporary name.
constexpr unsigned long long ClockBits = 0xffffffffffULL;
// The highest process number a system gives.
constexpr unsigned long long MaximumProcess = 0x7fffffffULL;

// Reads the digits of the given base at text[at...] up to the separator:
// digits only, no sign, space or prefix.
bool readNumber(const std::string& text, size_t& at, int base, char separator,
                unsigned long long& value)
{
    size_t end = text.find(separator, at);
    if (end == std::string::npos || end == at || end - at > 16) {
        return false;
    }
    value = 0;
    for (size_t n = at; n < end; ++n) {
        char c = text[n];
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 99;
        if (digit >= base) {
            return false;
        }
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    }
    at = end + 1;
    return true;
}
} // namespace

int FileReplacement::create(const std::string& path)
{
    discard();
    replaced = false;
    target = FileSystem::resolveLinks(path);
    std::string folder = FileSystem::directoryOf(target);
    removeAbandoned(folder);
    for (unsigned attempt = 0; attempt < MaximumAttempts; ++attempt) {
        unsigned long long ticks = static_cast<unsigned long long>(
            std::chrono::steady_clock::now().time_since_epoch().count());
        newPath = folder +
                  formatMessage(TemporaryNameFormat, processNumber(), ticks & ClockBits, attempt);
        int error = createNew();
        if (error != EEXIST) {
            return error;
        }
    }
    return EEXIST;
}

// Only the names this class gives, exactly: a user's own file that merely
// starts with "temp_" is never taken for one.
bool FileReplacement::madeBy(const std::string& name, unsigned long& process)
{
    std::string prefix = TemporaryPrefix, suffix = TemporarySuffix;
    if (name.size() <= prefix.size() + suffix.size() ||
        name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    std::string rest =
        name.substr(prefix.size(), name.size() - prefix.size() - suffix.size()) + "_";
    size_t at = 0;
    unsigned long long number = 0, ticks = 0, attempt = 0;
    if (!readNumber(rest, at, 10, '_', number) || !readNumber(rest, at, 16, '_', ticks) ||
        !readNumber(rest, at, 10, '_', attempt) || at != rest.size() ||
        attempt >= MaximumAttempts || number == 0 || number > MaximumProcess) {
        return false;
    }
    process = static_cast<unsigned long>(number);
    return true;
}
