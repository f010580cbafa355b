// The text shown for a failed COM call: the system's description of the HRESULT without its line
// break, or, where the system has none, a fallback that still names the code.
#ifndef CORVEX_TESTAPP_COMERRORTEXT_H
#define CORVEX_TESTAPP_COMERRORTEXT_H

#include <cstdint>
#include <string>

// Codes of the range that IDispatch implementations use for their own errors (FACILITY_ITF from
// 0x0200 on) are numbered from the start of that range; any other code is shown in hexadecimal.
constexpr uint32_t kFirstIDispatchErrorCode = 0x80040200u;
constexpr uint32_t kLastIDispatchErrorCode = 0x8004FFFFu;

std::string comErrorFallbackText(uint32_t hresult);

// Drops the CR and LF characters that end a system message.
std::string withoutTrailingLineBreak(std::string text);

#ifdef _WIN32
#include <windows.h>
// In UTF-8, like every text the program formats.
std::string comErrorText(HRESULT hresult);
#endif

#endif
