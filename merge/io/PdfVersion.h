// PdfVersion: the "major.minor" version of a "%PDF-" header, as written.
#ifndef CORVEX_MERGE_IO_PDFVERSION_H
#define CORVEX_MERGE_IO_PDFVERSION_H

#include <cstdint>
#include <string>

// Versions compare by major number, then by minor: 2.0 is higher than 1.7,
// whatever the minor digits say. An unknown version is lower than any other.
struct PdfVersion
{
    bool known = false;
    uint32_t major = 0;
    uint32_t minor = 0;
    std::string text; // as written after the marker

    bool operator<(const PdfVersion& other) const
    {
        if (known != other.known) {
            return !known;
        }
        return major != other.major ? major < other.major : minor < other.minor;
    }

    // Digits, a point, digits at bytes[at]; unknown otherwise.
    static PdfVersion parse(const std::string& bytes, size_t at);
};

#endif
