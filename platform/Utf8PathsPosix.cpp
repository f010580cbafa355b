// Utf8Paths on POSIX systems: a name is its bytes, so a UTF-8 path needs no
// conversion.
#include "Utf8Paths.h"

#include <cerrno>

namespace Utf8Paths {

FILE* openFile(const std::string& path, const char* mode)
{
    return std::fopen(path.c_str(), mode);
}

int removeFile(const std::string& path)
{
    errno = 0;
    if (std::remove(path.c_str()) == 0) {
        return 0;
    }
    return errno != 0 ? errno : EIO;
}

std::string fromAnsiCodePage(const std::string& text)
{
    return text;
}

} // namespace Utf8Paths
