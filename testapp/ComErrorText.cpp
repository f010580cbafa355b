#include "ComErrorText.h"

#include "TestMessages.h"
#include "TextFormat.h"

std::string comErrorFallbackText(uint32_t hresult)
{
    if (hresult >= kFirstIDispatchErrorCode && hresult <= kLastIDispatchErrorCode) {
        return formatText(kIDispatchErrorFormat,
                          static_cast<int>(hresult - kFirstIDispatchErrorCode));
    }
    return formatText(kUnknownErrorFormat, static_cast<unsigned long>(hresult));
}

std::string withoutTrailingLineBreak(std::string text)
{
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) {
        text.pop_back();
    }
    return text;
}

#ifdef _WIN32
#include "Utf8Paths.h"

std::string comErrorText(HRESULT hresult)
{
    wchar_t* systemText = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(hresult), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
        reinterpret_cast<LPWSTR>(&systemText), 0, nullptr);
    std::string text;
    if (systemText != nullptr) {
        text = withoutTrailingLineBreak(Utf8Paths::fromWide(systemText, length));
        LocalFree(systemText);
    }
    if (text.empty()) {
        text = comErrorFallbackText(static_cast<uint32_t>(hresult));
    }
    return text;
}
#endif
