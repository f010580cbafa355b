// printf-style formatting into a std::string sized to fit, so that long paths or long error texts
// are never cut or written past a fixed buffer.
#ifndef CORVEX_TESTAPP_TEXTFORMAT_H
#define CORVEX_TESTAPP_TEXTFORMAT_H

#include <string>

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
std::string
formatText(const char* format, ...);

#endif
