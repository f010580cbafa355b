// Utf8Paths: every path in the engine is UTF-8, on every platform, and this
// is the one place where such a path becomes the platform's own. On POSIX
// systems the bytes are the name, as they are. On Windows the narrow calls
// read a name in the ANSI code page, which cannot spell every name a user
// may have (a Greek or Japanese name on a Western system, an emoji), so the
// path is turned into UTF-16 here and the wide calls are used.
//
// platform/Utf8PathsPosix.cpp and platform/Utf8PathsWindows.cpp implement it;
// the build compiles one of them.
#ifndef CORVEX_PLATFORM_UTF8PATHS_H
#define CORVEX_PLATFORM_UTF8PATHS_H

#include <cstddef>
#include <cstdio>
#include <string>

namespace Utf8Paths {

// fopen of a UTF-8 path: null with errno set when it fails. On Windows a
// path that is not valid UTF-8 names no file (EINVAL).
FILE* openFile(const std::string& path, const char* mode);

// Removes the file: 0, or the C library's error number.
int removeFile(const std::string& path);

// Text in the system's ANSI code page as UTF-8. POSIX systems have no such
// code page: the bytes are kept as they are.
std::string fromAnsiCodePage(const std::string& text);

#ifdef _WIN32
// UTF-16 of a UTF-8 text; false (and wide empty) when the text is not valid UTF-8.
bool toWide(const std::string& text, std::wstring& wide);
// UTF-8 of UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::string fromWide(const wchar_t* text, size_t length);
inline std::string fromWide(const std::wstring& text)
{
    return fromWide(text.data(), text.size());
}
#endif

} // namespace Utf8Paths

#endif
