// The one builder of the tests' PDF files. A test writes the objects as text
// (or hands them over one by one); the builder records where each object
// starts and writes the cross-reference data with the right offsets: a
// classic table or a cross-reference stream, the trailer, startxref. So the
// fixtures stay readable in the test, and a test that wants a defect edits
// the finished text (replaceOnce) or writes that one part itself.
//
// Offsets count from the "%PDF-" marker, so bytes before it are allowed.
// Entry 0 is free with generation 65535; a number with no object and no
// entry of its own is free with generation 0.
#ifndef CORVEX_TESTS_SUPPORT_PDFBUILDER_H
#define CORVEX_TESTS_SUPPORT_PDFBUILDER_H

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace pdfbuilder {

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

// An object with stream data: dictionary entries (without << >>), the Length
// added unless the entries give one, and the raw data.
inline std::string streamObject(int32_t num, const std::string& entries, const std::string& data)
{
    std::string length = "/Length " + std::to_string(data.size());
    std::string dictionary = entries.find("/Length") != std::string::npos ? entries
                             : entries.empty()                            ? length
                                                                          : entries + " " + length;
    return std::to_string(num) + " 0 obj\n<< " + dictionary + " >>\nstream\n" + data +
           "\nendstream\nendobj\n";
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

// Where compressed objects are: object number to (object stream, index).
using CompressedEntries = std::map<int32_t, std::pair<int32_t, int32_t>>;

class PdfBuilder
{
public:
    // The file starts with this text: the header lines, or a whole body
    // whose objects are found as text() finds them.
    explicit PdfBuilder(const std::string& start = "%PDF-1.4\n")
    {
        size_t marker = start.find("%PDF-");
        base = marker == std::string::npos ? 0 : int64_t(marker);
        text(start);
    }

    // Text as it stands. Every "N G obj" that starts a line in it gets an
    // in-use entry, the last of a number winning as in an update; stream
    // data is not told apart.
    PdfBuilder& text(const std::string& bytes)
    {
        size_t from = file.size();
        file += bytes;
        for (size_t i = from; i < file.size(); ++i) {
            if (i != 0 && file[i - 1] != '\n' && file[i - 1] != '\r') {
                continue;
            }
            int32_t num = 0;
            int32_t gen = 0;
            if (objectHeaderAt(i, num, gen)) {
                rows[num] = {Kind::InUse, int64_t(i) - base, gen};
            }
        }
        return *this;
    }

    // "N G obj", the body on its own lines, "endobj".
    PdfBuilder& object(int32_t num, const std::string& body, int32_t gen = 0)
    {
        rows[num] = {Kind::InUse, here(), gen};
        file += std::to_string(num) + " " + std::to_string(gen) + " obj\n" + body + "\nendobj\n";
        return *this;
    }

    // A stream object as streamObject writes it.
    PdfBuilder& stream(int32_t num, const std::string& entries, const std::string& data)
    {
        rows[num] = {Kind::InUse, here(), 0};
        file += streamObject(num, entries, data);
        return *this;
    }

    // Object stream num, unfiltered, holding the members in the order of
    // their numbers, each followed by a newline; they get compressed entries.
    PdfBuilder& objectStream(int32_t num, const std::map<int32_t, std::string>& members)
    {
        std::string header;
        std::string texts;
        int32_t index = 0;
        for (const auto& member : members) {
            header += std::to_string(member.first) + " " + std::to_string(texts.size()) + " ";
            texts += member.second + "\n";
            compressedEntry(member.first, num, index++);
        }
        return stream(num,
                      "/Type /ObjStm /N " + std::to_string(members.size()) + " /First " +
                          std::to_string(header.size()),
                      header + texts);
    }

    // Entries that say something else than where an object stands: an
    // offset 0 or one that misses its object, a free number, a compressed
    // object.
    PdfBuilder& inUseEntry(int32_t num, int64_t offset, int32_t gen = 0)
    {
        rows[num] = {Kind::InUse, offset, gen};
        return *this;
    }
    PdfBuilder& freeEntry(int32_t num, int32_t gen = 0)
    {
        rows[num] = {Kind::Free, 0, gen};
        return *this;
    }
    PdfBuilder& compressedEntry(int32_t num, int32_t objectStream, int32_t index)
    {
        rows[num] = {Kind::Compressed, objectStream, index};
        return *this;
    }
    PdfBuilder& compressedEntries(const CompressedEntries& entries)
    {
        for (const auto& entry : entries) {
            compressedEntry(entry.first, entry.second.first, entry.second.second);
        }
        return *this;
    }

    // Appends a classic section, its trailer (/Size, then trailerEntries)
    // and startxref. The section lists the given numbers, or every number
    // from 0 to the largest entry; consecutive numbers share a subsection.
    PdfBuilder& classicXref(const std::string& trailerEntries,
                            const std::vector<int32_t>& listed = {})
    {
        std::vector<int32_t> numbers = listed;
        for (int32_t n = 0; listed.empty() && n < size(); ++n) {
            numbers.push_back(n);
        }
        lastSection = here();
        file += "xref\n";
        for (size_t first = 0; first < numbers.size();) {
            size_t end = first + 1;
            while (end < numbers.size() && numbers[end] == numbers[end - 1] + 1) {
                ++end;
            }
            file += std::to_string(numbers[first]) + " " + std::to_string(end - first) + "\n";
            for (size_t i = first; i < end; ++i) {
                Row row = rowOf(numbers[i]);
                char line[48];
                std::snprintf(line, sizeof line, "%010lld %05d %c \n",
                              static_cast<long long>(row.field), row.number,
                              row.kind == Kind::InUse ? 'n' : 'f');
                file += line;
            }
            first = end;
        }
        file += "trailer\n<< /Size " + std::to_string(size()) + " " + trailerEntries + " >>\n" +
                startxref(lastSection);
        return *this;
    }

    // The entries from 0 to the largest as cross-reference stream data,
    // W [1 4 2] unless told, for a test that writes the stream's dictionary itself.
    std::string xrefStreamData(const std::vector<int>& widths = {1, 4, 2}) const
    {
        std::string data;
        for (int32_t n = 0; n < size(); ++n) {
            Row row = rowOf(n);
            data += streamEntry(widths, {int64_t(row.kind), row.field, row.number});
        }
        return data;
    }

    // Appends cross-reference stream object num (W [1 4 2] unless told, no
    // filter) that lists every entry and itself, with /Type /XRef, /Size, /W
    // and the given entries in its dictionary; then startxref. Wider last
    // fields hold indexes of object-stream members beyond 65535.
    PdfBuilder& xrefStream(int32_t num, const std::string& entries,
                           const std::vector<int>& widths = {1, 4, 2})
    {
        lastSection = here();
        rows[num] = {Kind::InUse, lastSection, 0};
        std::string dictionary = "/Type /XRef /Size " + std::to_string(size()) + " /W [" +
                                 std::to_string(widths[0]) + " " + std::to_string(widths[1]) +
                                 " " + std::to_string(widths[2]) + "] " + entries;
        file += streamObject(num, dictionary, xrefStreamData(widths)) + startxref(lastSection);
        return *this;
    }

    // Where object num starts; a test that asks for a missing one fails loudly.
    int64_t offsetOf(int32_t num) const
    {
        auto found = rows.find(num);
        if (found == rows.end() || found->second.kind != Kind::InUse) {
            throw std::runtime_error("fixture has no object " + std::to_string(num));
        }
        return found->second.field;
    }
    // Where the next text starts.
    int64_t here() const { return int64_t(file.size()) - base; }
    // Where the last section appended starts, for a Prev.
    int64_t lastXref() const { return lastSection; }
    // One more than the largest number with an entry.
    int32_t size() const { return rows.empty() ? 1 : rows.rbegin()->first + 1; }
    // The offsets of the objects in use, by number.
    std::map<int32_t, int64_t> objectOffsets() const
    {
        std::map<int32_t, int64_t> offsets;
        for (const auto& row : rows) {
            if (row.second.kind == Kind::InUse) {
                offsets[row.first] = row.second.field;
            }
        }
        return offsets;
    }
    const std::string& bytes() const { return file; }

private:
    // The type codes of a cross-reference stream.
    enum class Kind
    {
        Free = 0,
        InUse = 1,
        Compressed = 2
    };
    // field: the offset, or the object stream of a compressed object;
    // number: the generation, or the index in the object stream.
    struct Row
    {
        Kind kind;
        int64_t field;
        int32_t number;
    };

    Row rowOf(int32_t num) const
    {
        if (num == 0) {
            return {Kind::Free, 0, 65535};
        }
        auto found = rows.find(num);
        return found != rows.end() ? found->second : Row{Kind::Free, 0, 0};
    }

    // "N G obj" at i: digits, white space, an optionally signed number,
    // white space, "obj".
    bool objectHeaderAt(size_t i, int32_t& num, int32_t& gen) const
    {
        auto digit = [this](size_t at) {
            return at < file.size() && std::isdigit(static_cast<unsigned char>(file[at]));
        };
        auto space = [this](size_t at) {
            return at < file.size() && std::isspace(static_cast<unsigned char>(file[at]));
        };
        if (!digit(i)) {
            return false;
        }
        size_t at = i;
        while (digit(at)) {
            ++at;
        }
        num = std::atoi(file.c_str() + i);
        while (space(at)) {
            ++at;
        }
        size_t genAt = at;
        if (at < file.size() && (file[at] == '-' || file[at] == '+')) {
            ++at;
        }
        if (!digit(at)) {
            return false;
        }
        while (digit(at)) {
            ++at;
        }
        gen = int32_t(std::strtol(file.c_str() + genAt, nullptr, 10));
        while (space(at)) {
            ++at;
        }
        return file.compare(at, 3, "obj") == 0;
    }

    std::string file;
    int64_t base = 0;
    int64_t lastSection = 0;
    std::map<int32_t, Row> rows;
};

// Shorthands for a finished body.

// Offset of every "N G obj" that starts a line, by object number.
inline std::map<int32_t, int64_t> findObjects(const std::string& pdf)
{
    return PdfBuilder(pdf).objectOffsets();
}

inline int64_t offsetOf(const std::string& pdf, int32_t num)
{
    return PdfBuilder(pdf).offsetOf(num);
}

// pdf with a classic section for its objects, the trailer and startxref.
inline std::string withClassicXref(const std::string& pdf, const std::string& trailerEntries)
{
    return PdfBuilder(pdf).classicXref(trailerEntries).bytes();
}

// pdf with cross-reference stream object num for its objects and the
// compressed ones, then startxref.
inline std::string withStreamXref(const std::string& pdf, int32_t num,
                                  const std::string& extraEntries,
                                  const CompressedEntries& compressed = {})
{
    return PdfBuilder(pdf).compressedEntries(compressed).xrefStream(num, extraEntries).bytes();
}

// The smallest document: catalog 1, page tree 2, Info 3.
inline std::string minimalBody()
{
    return "%PDF-1.5\n"
           "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
           "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n"
           "3 0 obj\n<< /Producer (fixture) >>\nendobj\n";
}

// A file in the temporary folder holding the bytes, removed at the end.
class FixtureFile
{
public:
    explicit FixtureFile(const std::string& bytes)
    {
        const char* folder = std::getenv("TMPDIR");
        std::string pattern =
            std::string(folder && *folder ? folder : "/tmp") + "/corvex-fixture-XXXXXX";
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

} // namespace pdfbuilder

#endif
