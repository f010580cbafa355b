// Strings cross the interface as BSTRs (UTF-16) while the engine works in
// narrow text of the system ANSI code page; these convert between the two.
#ifndef CORVEX_COMPONENT_ANSICONVERSION_H
#define CORVEX_COMPONENT_ANSICONVERSION_H

#include <string>

#include <oaidl.h>

namespace AnsiConversion {

// A null BSTR is an empty string. May throw std::bad_alloc.
std::string fromBstr(BSTR text);

// A new BSTR that the caller frees; "" gives an empty BSTR, never null.
// Null only when memory runs out.
BSTR toBstr(const char* text, size_t length);

} // namespace AnsiConversion

#endif
