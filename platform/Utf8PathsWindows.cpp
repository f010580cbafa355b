// Utf8Paths on Windows: UTF-8 to UTF-16 and back with kernel32's converters,
// and the C runtime's wide calls, which take every name the file system can
// hold. With CryptoPrimitives_cng.cpp, the only file of the reader that
// includes a Windows header.
#include "Utf8Paths.h"

#include <cerrno>
#include <climits>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace Utf8Paths {

namespace {

// The converters count in int; longer text than that is no path.
bool fitsInt(size_t length)
{
    return length <= static_cast<size_t>(INT_MAX);
}

// UTF-16 of text in code page; flags MB_ERR_INVALID_CHARS refuses what the
// code page cannot hold. False when the conversion fails.
bool widen(UINT codePage, DWORD flags, const std::string& text, std::wstring& wide)
{
    wide.clear();
    if (text.empty()) {
        return true;
    }
    if (!fitsInt(text.size())) {
        return false;
    }
    const int narrowLength = static_cast<int>(text.size());
    const int wideLength =
        MultiByteToWideChar(codePage, flags, text.data(), narrowLength, nullptr, 0);
    if (wideLength <= 0) {
        return false;
    }
    wide.resize(static_cast<size_t>(wideLength));
    MultiByteToWideChar(codePage, flags, text.data(), narrowLength, &wide[0], wideLength);
    return true;
}

} // namespace

bool toWide(const std::string& text, std::wstring& wide)
{
    return widen(CP_UTF8, MB_ERR_INVALID_CHARS, text, wide);
}

std::string fromWide(const wchar_t* text, size_t length)
{
    if (length == 0 || !fitsInt(length)) {
        return std::string();
    }
    const int wideLength = static_cast<int>(length);
    const int narrowLength =
        WideCharToMultiByte(CP_UTF8, 0, text, wideLength, nullptr, 0, nullptr, nullptr);
    if (narrowLength <= 0) {
        return std::string();
    }
    std::string narrow(static_cast<size_t>(narrowLength), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, wideLength, &narrow[0], narrowLength, nullptr, nullptr);
    return narrow;
}

FILE* openFile(const std::string& path, const char* mode)
{
    std::wstring widePath;
    if (!toWide(path, widePath)) {
        errno = EINVAL;
        return nullptr;
    }
    // A mode is a few ASCII letters.
    std::wstring wideMode;
    for (const char* letter = mode; *letter != '\0'; ++letter) {
        wideMode += static_cast<wchar_t>(static_cast<unsigned char>(*letter));
    }
    return _wfopen(widePath.c_str(), wideMode.c_str());
}

int removeFile(const std::string& path)
{
    std::wstring widePath;
    if (!toWide(path, widePath)) {
        return EINVAL;
    }
    errno = 0;
    if (_wremove(widePath.c_str()) == 0) {
        return 0;
    }
    return errno != 0 ? errno : EIO;
}

std::string fromAnsiCodePage(const std::string& text)
{
    std::wstring wide;
    if (!widen(CP_ACP, 0, text, wide)) {
        return text;
    }
    return fromWide(wide);
}

} // namespace Utf8Paths
