/*
 * Converts between BSTRs and UTF-8 through Utf8Paths, with explicit lengths so that embedded NULs
 * count as text.
 */
#include "BstrConversion.h"

#include "Utf8Paths.h"

namespace BstrConversion {

std::string toUtf8(BSTR text)
{
    return Utf8Paths::fromWide(text, SysStringLen(text));
}

BSTR fromUtf8(const char* text, size_t length)
{
    const std::string narrow(text, length);
    std::wstring wide;
    if (!Utf8Paths::toWide(narrow, wide)) {
        for (unsigned char byte : narrow) {
            // Each byte becomes the UTF-16 unit of equal value: 0xE9 gives U+00E9.
            wide += static_cast<wchar_t>(byte);
        }
    }
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

} // namespace BstrConversion
