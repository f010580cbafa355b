#include "text/TextSearch.h"

#include <cstring>

size_t findInText(const uint8_t* text, size_t start, size_t end, const char* pattern)
{
    size_t length = std::strlen(pattern);
    if (length == 0 || end < start || end - start < length) {
        return 0;
    }
    const uint8_t* limit = text + end - length;
    for (const uint8_t* p = text + start; p <= limit; ++p) {
        p = static_cast<const uint8_t*>(
            std::memchr(p, pattern[0], static_cast<size_t>(limit - p) + 1));
        if (p == nullptr) {
            return 0;
        }
        if (std::memcmp(p, pattern, length) == 0) {
            return static_cast<size_t>(p - text) + length - 1;
        }
    }
    return 0;
}
