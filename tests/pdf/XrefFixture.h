// Hand-written PDF fixtures for the cross-reference and object stream tests.
// A test writes the objects as text; the helpers find where each "N G obj"
// starts and write the cross-reference data with the right offsets, so the
// fixtures stay editable. Offsets count from the "%PDF-" marker.
#ifndef CORVEX_TESTS_PDF_XREFFIXTURE_H
#define CORVEX_TESTS_PDF_XREFFIXTURE_H

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace xreftest {

inline int64_t headerStart(const std::string& pdf)
{
    size_t at = pdf.find("%PDF-");
    return at == std::string::npos ? 0 : int64_t(at);
}

// Offset of every "N G obj" that starts a line, by object number (the last
// one wins, as in an update).
inline std::map<int32_t, int64_t> findObjects(const std::string& pdf)
{
    std::map<int32_t, int64_t> offsets;
    int64_t base = headerStart(pdf);
    for (size_t i = 0; i < pdf.size(); ++i) {
        if (i != 0 && pdf[i - 1] != '\n' && pdf[i - 1] != '\r') {
            continue;
        }
        int num = 0;
        int gen = 0;
        int used = 0;
        if (std::isdigit(static_cast<unsigned char>(pdf[i])) &&
            std::sscanf(pdf.c_str() + i, "%d %d obj%n", &num, &gen, &used) == 2 && used > 0) {
            offsets[num] = int64_t(i) - base;
        }
    }
    return offsets;
}

inline int64_t offsetOf(const std::string& pdf, int32_t num)
{
    auto offsets = findObjects(pdf);
    auto found = offsets.find(num);
    if (found == offsets.end()) {
        throw std::runtime_error("fixture has no object " + std::to_string(num));
    }
    return found->second;
}

inline std::string tenDigits(int64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%010lld", static_cast<long long>(value));
    return text;
}

// "startxref", the offset and "%%EOF".
inline std::string startxref(int64_t offset)
{
    return "startxref\n" + std::to_string(offset) + "\n%%EOF\n";
}

// pdf with a classic section appended: subsection 0 to the largest object
// number found, entry 0 free, numbers without an object free; then the
// trailer with trailerEntries and startxref.
inline std::string withClassicXref(const std::string& pdf, const std::string& trailerEntries)
{
    auto offsets = findObjects(pdf);
    int32_t size = offsets.empty() ? 1 : offsets.rbegin()->first + 1;
    std::string out = pdf;
    int64_t sectionOffset = int64_t(out.size()) - headerStart(pdf);
    out += "xref\n0 " + std::to_string(size) + "\n";
    for (int32_t n = 0; n < size; ++n) {
        auto found = offsets.find(n);
        if (n == 0 || found == offsets.end()) {
            out += "0000000000 65535 f \n";
        } else {
            out += tenDigits(found->second) + " 00000 n \n";
        }
    }
    out += "trailer\n<< /Size " + std::to_string(size) + " " + trailerEntries + " >>\n";
    return out + startxref(sectionOffset);
}

// One entry of a cross-reference stream, big-endian, in the given widths.
inline std::string streamEntry(const std::vector<int>& widths, const std::vector<int64_t>& fields)
{
    std::string bytes;
    for (size_t f = 0; f < widths.size() && f < fields.size(); ++f) {
        for (int b = widths[f] - 1; b >= 0; --b) {
            bytes += static_cast<char>((fields[f] >> (8 * b)) & 0xff);
        }
    }
    return bytes;
}

// An object with stream data: dictionary entries (without << >>), the Length
// added unless the entries give one, and the raw data.
inline std::string streamObject(int32_t num, const std::string& entries, const std::string& data)
{
    std::string dictionary = entries;
    if (entries.find("/Length") == std::string::npos) {
        dictionary += " /Length " + std::to_string(data.size());
    }
    return std::to_string(num) + " 0 obj\n<< " + dictionary + " >>\nstream\n" + data +
           "\nendstream\nendobj\n";
}

// Where compressed objects are: object number to (object stream, index).
using CompressedEntries = std::map<int32_t, std::pair<int32_t, int32_t>>;

// pdf with a cross-reference stream object num appended (W [1 4 2], no
// filter) that lists entry 0 as free, every object found, the stream itself
// and the compressed objects; then startxref pointing at it.
inline std::string withStreamXref(const std::string& pdf, int32_t num,
                                  const std::string& extraEntries,
                                  const CompressedEntries& compressed = {})
{
    auto offsets = findObjects(pdf);
    int64_t streamOffset = int64_t(pdf.size()) - headerStart(pdf);
    offsets[num] = streamOffset;
    int32_t size = offsets.rbegin()->first + 1;
    if (!compressed.empty()) {
        size = std::max(size, compressed.rbegin()->first + 1);
    }
    std::string data;
    for (int32_t n = 0; n < size; ++n) {
        auto found = offsets.find(n);
        auto inStream = compressed.find(n);
        if (inStream != compressed.end()) {
            data += streamEntry({1, 4, 2}, {2, inStream->second.first, inStream->second.second});
        } else if (n == 0 || found == offsets.end()) {
            data += streamEntry({1, 4, 2}, {0, 0, n == 0 ? 65535 : 0});
        } else {
            data += streamEntry({1, 4, 2}, {1, found->second, 0});
        }
    }
    std::string entries =
        "/Type /XRef /Size " + std::to_string(size) + " /W [1 4 2] " + extraEntries;
    return pdf + streamObject(num, entries, data) + startxref(streamOffset);
}

// Replaces the first occurrence of from; a test that edits a fixture fails
// loudly when the text it edits is not there.
inline std::string replaceOnce(std::string text, const std::string& from, const std::string& to)
{
    size_t at = text.find(from);
    if (at == std::string::npos) {
        throw std::runtime_error("fixture text not found: " + from);
    }
    return text.replace(at, from.size(), to);
}

// A file in the temporary folder holding the bytes, removed at the end.
class FixtureFile
{
public:
    explicit FixtureFile(const std::string& bytes)
    {
        const char* folder = std::getenv("TMPDIR");
        std::string pattern =
            std::string(folder && *folder ? folder : "/tmp") + "/corvex-xref-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        int fd = mkstemp(name.data());
        if (fd < 0) {
            throw std::runtime_error("cannot make a temporary file");
        }
        path = name.data();
        bool written = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
        ::close(fd);
        if (!written) {
            throw std::runtime_error("cannot write a temporary file");
        }
    }
    ~FixtureFile() { std::remove(path.c_str()); }
    FixtureFile(const FixtureFile&) = delete;
    FixtureFile& operator=(const FixtureFile&) = delete;

    std::string path;
};

// The smallest document: catalog 1, page tree 2, Info 3.
inline std::string minimalBody()
{
    return "%PDF-1.5\n"
           "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
           "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n"
           "3 0 obj\n<< /Producer (fixture) >>\nendobj\n";
}

} // namespace xreftest

#endif
