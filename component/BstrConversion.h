// Strings cross the interface as BSTRs (UTF-16) while the engine works in
// UTF-8, paths included; these convert between the two, so that any file
// name a client passes reaches the engine, and comes back in the result
// strings, as it is.
#ifndef CORVEX_COMPONENT_BSTRCONVERSION_H
#define CORVEX_COMPONENT_BSTRCONVERSION_H

#include <string>

#include <oaidl.h>

namespace BstrConversion {

// A null BSTR is an empty string; an unpaired surrogate becomes U+FFFD.
// May throw std::bad_alloc.
std::string toUtf8(BSTR text);

// A new BSTR that the caller frees; "" gives an empty BSTR, never null.
// Text that is no UTF-8 is taken byte for byte (Latin-1) rather than lost.
// Null only when memory runs out. May throw std::bad_alloc.
BSTR fromUtf8(const char* text, size_t length);

} // namespace BstrConversion

#endif
