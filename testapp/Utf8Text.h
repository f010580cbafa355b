// The dialog program keeps its fields and everything it shows as UTF-16, as the controls and the
// component's BSTRs have them; only the texts it formats (TextFormat) are UTF-8 on the way. These
// convert between the two without loss, whatever the system's ANSI code page.
#ifndef CORVEX_TESTAPP_UTF8TEXT_H
#define CORVEX_TESTAPP_UTF8TEXT_H

#include <string>

std::string toUtf8(const wchar_t* text, size_t length);
inline std::string toUtf8(const std::wstring& text)
{
    return toUtf8(text.data(), text.size());
}
std::wstring fromUtf8(const std::string& text);

#endif
