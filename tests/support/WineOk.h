// The Wine-style check of the Windows test programs (the conformance client,
// the dialog program's driver): ok(condition, format, ...) counts the check
// and, when it fails, prints "file:line: Test failed: " and the message
// (with a line end when the message has none). The programs' exit codes
// come from the counts.
#ifndef CORVEX_TESTS_SUPPORT_WINEOK_H
#define CORVEX_TESTS_SUPPORT_WINEOK_H

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace wineok {

inline int failures = 0;
inline int checks = 0;

inline void okAt(const char* file, int line, bool condition, const char* format, ...)
{
    ++checks;
    if (condition) {
        return;
    }
    ++failures;
    std::printf("%s:%d: Test failed: ", file, line);
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    size_t length = std::strlen(format);
    if (length == 0 || format[length - 1] != '\n') {
        std::printf("\n");
    }
    std::fflush(stdout);
}

} // namespace wineok

#define ok(condition, ...) wineok::okAt(__FILE__, __LINE__, (condition), __VA_ARGS__)

#endif
