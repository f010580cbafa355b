// Golden outputs, piece by piece. A merged output is cut where its own
// cross-reference table says its objects start: the header (everything
// before the first object), each object in the order of the file (up to the
// next one, or to the table), the table, and the trailer to the end. The
// golden listing holds the whole file's SHA-256 and, per piece, its name,
// length and CRC-32; when an output changes, the first piece whose line
// differs names what changed, instead of a bare hash.
//
// The listing of an output:
//   sha256 <64 hex digits>
//   header <length> <crc32>
//   object <number> <length> <crc32>      (one per object, in file order)
//   xref <length> <crc32>
//   trailer <length> <crc32>
#ifndef CORVEX_TESTS_MERGE_GOLDENOUTPUT_H
#define CORVEX_TESTS_MERGE_GOLDENOUTPUT_H

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>
#include <zlib.h>

namespace golden {

struct Piece
{
    std::string name; // "header", "object 12", "xref", "trailer"
    size_t offset;
    size_t length;
};

// The in-use entries of the last classic table: (offset, number). Empty
// when the file does not end in a classic table that can be read.
inline std::vector<std::pair<size_t, int64_t>> inUseEntries(const std::string& pdf, size_t& xref,
                                                            size_t& trailer)
{
    std::vector<std::pair<size_t, int64_t>> entries;
    size_t keyword = pdf.rfind("startxref");
    if (keyword == std::string::npos) {
        return entries;
    }
    xref = size_t(std::strtoull(pdf.c_str() + keyword + 9, nullptr, 10));
    if (xref >= pdf.size() || pdf.compare(xref, 4, "xref") != 0) {
        return entries;
    }
    size_t at = xref + 4;
    auto skipSpace = [&] {
        while (at < pdf.size() && std::isspace(static_cast<unsigned char>(pdf[at]))) {
            ++at;
        }
    };
    for (skipSpace(); at < pdf.size() && std::isdigit(static_cast<unsigned char>(pdf[at]));
         skipSpace()) {
        char* end = nullptr;
        int64_t first = std::strtoll(pdf.c_str() + at, &end, 10);
        int64_t count = std::strtoll(end, &end, 10);
        at = size_t(end - pdf.c_str());
        skipSpace();
        // Entries are 20 bytes each, their own line end included.
        for (int64_t i = 0; i < count && at + 20 <= pdf.size(); ++i, at += 20) {
            if (pdf[at + 17] == 'n') {
                entries.emplace_back(size_t(std::strtoull(pdf.c_str() + at, nullptr, 10)),
                                     first + i);
            }
        }
    }
    trailer = at;
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The pieces of an output; one piece "file" when it has no table to cut by.
inline std::vector<Piece> pieces(const std::string& pdf)
{
    size_t xref = 0;
    size_t trailer = 0;
    std::vector<std::pair<size_t, int64_t>> entries = inUseEntries(pdf, xref, trailer);
    if (entries.empty() || entries.back().first >= xref) {
        return {{"file", 0, pdf.size()}};
    }
    std::vector<Piece> cut = {{"header", 0, entries.front().first}};
    for (size_t i = 0; i < entries.size(); ++i) {
        size_t end = i + 1 < entries.size() ? entries[i + 1].first : xref;
        cut.push_back({"object " + std::to_string(entries[i].second), entries[i].first,
                       end - entries[i].first});
    }
    cut.push_back({"xref", xref, trailer - xref});
    cut.push_back({"trailer", trailer, pdf.size() - trailer});
    return cut;
}

inline std::string pieceLine(const std::string& pdf, const Piece& piece)
{
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(pdf.data() + piece.offset),
                      static_cast<uInt>(piece.length));
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08lx", static_cast<unsigned long>(crc));
    return piece.name + " " + std::to_string(piece.length) + " " + hex;
}

// The golden listing of an output whose SHA-256 is sha256.
inline std::string listing(const std::string& pdf, const std::string& sha256)
{
    std::string text = "sha256 " + sha256 + "\n";
    for (const Piece& piece : pieces(pdf)) {
        text += pieceLine(pdf, piece) + "\n";
    }
    return text;
}

inline std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        result.push_back(line);
    }
    return result;
}

// The first bytes of a piece, with line ends and other control bytes shown.
inline std::string opening(const std::string& pdf, const Piece& piece)
{
    std::string shown;
    for (size_t i = 0; i < std::min<size_t>(piece.length, 72); ++i) {
        unsigned char c = static_cast<unsigned char>(pdf[piece.offset + i]);
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c < 0x20 || c >= 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            shown += escaped;
        } else {
            shown += char(c);
        }
    }
    return shown;
}

// "" when the output has the golden listing; otherwise which piece differs
// first, its expected and actual line and the opening of its text.
inline std::string firstDifference(const std::string& expectedListing, const std::string& pdf,
                                   const std::string& sha256)
{
    std::vector<std::string> expected = lines(expectedListing);
    std::vector<std::string> actual = lines(listing(pdf, sha256));
    if (expected == actual) {
        return std::string();
    }
    auto line = [](const std::vector<std::string>& listed, size_t i, const char* past) {
        return i < listed.size() ? listed[i] : std::string(past);
    };
    std::vector<Piece> cut = pieces(pdf);
    // Line 0 is the whole file's hash, line i the piece i - 1; the hash
    // differs whenever a piece does, so the pieces are looked at first.
    const size_t count = std::max(expected.size(), actual.size());
    for (size_t i = 1; i <= count; ++i) {
        const size_t at = i % count;
        std::string want = line(expected, at, "(nothing: the golden listing ends)");
        std::string got = line(actual, at, "(nothing: the output ends)");
        if (want == got) {
            continue;
        }
        std::string report = "the first difference from the golden listing:\n  expected: " + want +
                             "\n  actual:   " + got + "\n";
        if (at >= 1 && at - 1 < cut.size()) {
            report += "  the output's " + cut[at - 1].name +
                      " begins: " + opening(pdf, cut[at - 1]) + "\n";
        }
        return report;
    }
    return std::string();
}

} // namespace golden

#endif
