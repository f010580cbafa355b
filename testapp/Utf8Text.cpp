#include "Utf8Text.h"

#include <windows.h>

std::string toUtf8(const wchar_t* text, size_t length)
{
    if (length == 0) {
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

std::wstring fromUtf8(const std::string& text)
{
    if (text.empty()) {
        return std::wstring();
    }
    const int narrowLength = static_cast<int>(text.size());
    const int wideLength = MultiByteToWideChar(CP_UTF8, 0, text.data(), narrowLength, nullptr, 0);
    if (wideLength <= 0) {
        return std::wstring();
    }
    std::wstring wide(static_cast<size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), narrowLength, &wide[0], wideLength);
    return wide;
}
