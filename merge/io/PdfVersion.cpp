#include "io/PdfVersion.h"

#include <algorithm>
#include <charconv>

PdfVersion PdfVersion::parse(const std::string& bytes, size_t at)
{
    PdfVersion version;
    const char* begin = bytes.data() + std::min(at, bytes.size());
    const char* end = bytes.data() + bytes.size();
    std::from_chars_result major = std::from_chars(begin, end, version.major);
    if (major.ec != std::errc() || major.ptr == end || *major.ptr != '.' ||
        major.ptr + 1 == end || *(major.ptr + 1) < '0' || *(major.ptr + 1) > '9') {
        return PdfVersion();
    }
    std::from_chars_result minor = std::from_chars(major.ptr + 1, end, version.minor);
    if (minor.ec != std::errc()) {
        return PdfVersion();
    }
    version.known = true;
    version.text.assign(begin, minor.ptr);
    return version;
}
