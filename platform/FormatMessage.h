// printf-style formatting into a std::string of whatever length the text
// needs, so no path or message is ever cut or overflows a buffer.
#ifndef CORVEX_PLATFORM_FORMATMESSAGE_H
#define CORVEX_PLATFORM_FORMATMESSAGE_H

#include <string>

#if defined(__GNUC__)
#define CORVEX_PRINTF_FORMAT(a, b) __attribute__((format(printf, a, b)))
#else
#define CORVEX_PRINTF_FORMAT(a, b)
#endif

std::string formatMessage(const char* format, ...) CORVEX_PRINTF_FORMAT(1, 2);

#endif
