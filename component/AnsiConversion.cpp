/*
 * Both directions call the Windows conversion twice, first to measure and then to fill a buffer of
 * that size. Lengths are passed explicitly, so embedded NULs survive.
 */
#include "AnsiConversion.h"

namespace AnsiConversion {

std::string fromBstr(BSTR text)
{
    const int wideLength = static_cast<int>(SysStringLen(text));
    // The conversion calls treat a length of 0 as an error, so empty text is settled beforehand.
    if (wideLength == 0)
        return std::string();
    const int narrowLength =
        WideCharToMultiByte(CP_ACP, 0, text, wideLength, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(narrowLength), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, wideLength, &narrow[0], narrowLength, nullptr, nullptr);
    return narrow;
}

BSTR toBstr(const char* text, size_t length)
{
    const int narrowLength = static_cast<int>(length);
    const int wideLength =
        narrowLength ? MultiByteToWideChar(CP_ACP, 0, text, narrowLength, nullptr, 0) : 0;
    BSTR wide = SysAllocStringLen(nullptr, static_cast<UINT>(wideLength));
    if (wide && wideLength)
        MultiByteToWideChar(CP_ACP, 0, text, narrowLength, wide, wideLength);
    return wide;
}

} // namespace AnsiConversion
