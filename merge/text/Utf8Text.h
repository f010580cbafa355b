// Utf8Text: a Unicode code point written as UTF-8, for the texts that the
// engine and its callers show people (titles, report entries), whatever
// form the document held them in.
#ifndef CORVEX_MERGE_TEXT_UTF8TEXT_H
#define CORVEX_MERGE_TEXT_UTF8TEXT_H

#include <cstdint>
#include <string>

namespace Utf8Text {

// Appends the one to four bytes of code point c (at most U+10FFFF).
void append(std::string& out, uint32_t c);

} // namespace Utf8Text

#endif
