// The frame of every output: the header at its start, and the classic
// cross-reference table and trailer at its end.
#include "PdfMerger.h"

#include "CPdfException.h"
#include "FormatMessage.h"
#include "MergeMessages.h"

#include <algorithm>
#include <cstring>

// "%PDF-1.x": the minor version digit stands 7 bytes after the marker.
static constexpr size_t VersionDigitIndex = 7;
static constexpr const char* HeaderMarker = "%PDF-";
static constexpr size_t HeaderMarkerLength = 5;
// The header lines are short; this much of the first input is looked at.
static constexpr size_t HeaderReadSize = 64 * 1024;
// Largest offset that fits the ten digits of a table entry.
static constexpr uint64_t LargestEntryOffset = 9999999999ULL;
// Bytes of one cross-reference entry: 10 + 1 + 5 + 1 + 1 + 1 + 1.
static constexpr size_t EntrySize = 20;

// The version digit of an input, read right after its own "%PDF-" marker;
// 0 when the input has no marker there.
static signed char versionDigit(InputFile& file, uint64_t headerOffset)
{
    std::string bytes;
    file.read(headerOffset, VersionDigitIndex + 1, bytes);
    if (bytes.size() <= VersionDigitIndex ||
        bytes.compare(0, HeaderMarkerLength, HeaderMarker) != 0) {
        return 0;
    }
    return static_cast<signed char>(bytes[VersionDigitIndex]);
}

static size_t lineEnd(const std::string& bytes, size_t from)
{
    size_t pos = from;
    while (pos < bytes.size() && bytes[pos] != '\r' && bytes[pos] != '\n') {
        ++pos;
    }
    if (pos < bytes.size() && bytes[pos] == '\r') {
        ++pos;
        if (pos < bytes.size() && bytes[pos] == '\n') {
            ++pos;
        }
    } else if (pos < bytes.size()) {
        ++pos;
    }
    return pos;
}

// Format notes: the header is the first input's "%PDF-" line and the comment
// lines right after it (the binary marker), never what follows them: in an
// updated file that could be a whole old revision. The version digit becomes
// the higher of the two inputs'.
void PdfMerger::writeHeader()
{
    uint64_t firstHeader = static_cast<uint32_t>(firstXref->headerOffset);
    signed char v1 = versionDigit(inputFile1, firstHeader);
    signed char v2 = versionDigit(inputFile2, static_cast<uint32_t>(secondXref->headerOffset));
    signed char version = std::max(v1, v2);

    // The header never reaches into the first object.
    uint64_t firstObject = UINT64_MAX;
    for (size_t n = 1; n < firstEntries->size(); ++n) {
        const XrefEntry& entry = (*firstEntries)[n];
        if (entry.kind == XrefEntryKind::InUse && entry.offset > 0) {
            firstObject =
                std::min<uint64_t>(firstObject, firstHeader + static_cast<uint32_t>(entry.offset));
        }
    }
    std::string bytes;
    inputFile1.read(firstHeader, HeaderReadSize, bytes);
    if (firstObject > firstHeader + VersionDigitIndex && firstObject - firstHeader < bytes.size()) {
        bytes.resize(static_cast<size_t>(firstObject - firstHeader));
    }

    std::string header;
    if (bytes.compare(0, HeaderMarkerLength, HeaderMarker) == 0 &&
        bytes.size() > VersionDigitIndex) {
        size_t end = lineEnd(bytes, 0);
        while (end < bytes.size() && bytes[end] == '%') {
            end = lineEnd(bytes, end);
        }
        header = bytes.substr(0, end);
        header[VersionDigitIndex] = static_cast<char>(version);
    } else {
        // No marker where the reader found the file to start: write a plain one.
        header = "%PDF-1.";
        header += version >= '0' && version <= '9' ? static_cast<char>(version) : '4';
    }
    if (header.back() != '\r' && header.back() != '\n') {
        header += '\n';
    }
    outputEntries[0].offset = outputFile.position();
    outputFile.write(header);
}

void PdfMerger::writeXrefTable()
{
    size_t count = outputEntries.size();
    outputFile.writeText("xref\n0 ");
    outputFile.writeNumber(static_cast<int64_t>(count));
    outputFile.writeText("\r");
    outputFile.writeText("0000000000 65535 f \r");
    std::string block;
    block.reserve(EntrySize * std::min<size_t>(count, 4096));
    char line[64];
    for (size_t i = 1; i < count; ++i) {
        const OutputEntry& entry = outputEntries[i];
        uint64_t offset = entry.offset == OutputEntry::NotPlaced ? 0 : entry.offset;
        if (offset > LargestEntryOffset) {
            fail(formatMessage(MergeMessages::OutputTooLarge, outputFile.path().c_str()));
        }
        int generation = entry.inUse ? std::min(entry.generation, 99999) : 0;
        std::snprintf(line, sizeof line, "%010llu %05d %c \r",
                      static_cast<unsigned long long>(offset), generation, entry.inUse ? 'n' : 'f');
        block.append(line, EntrySize);
        if (block.size() >= EntrySize * 4096) {
            outputFile.write(block);
            block.clear();
        }
    }
    outputFile.write(block);
}

void PdfMerger::writeTrailer(uint64_t xrefOffset)
{
    outputFile.writeText("trailer\n<<\n/Size ");
    outputFile.writeNumber(static_cast<int64_t>(outputEntries.size()));
    outputFile.writeText("\n/Root ");
    outputFile.writeNumber(firstRoot);
    outputFile.writeText(" ");
    outputFile.writeNumber(firstXref->rootGen);
    outputFile.writeText(" R\n");
    if (firstInfo != 0) {
        outputFile.writeText("/Info ");
        outputFile.writeNumber(firstInfo);
        outputFile.writeText(" ");
        outputFile.writeNumber(firstXref->infoGen);
        outputFile.writeText(" R\n");
    }
    outputFile.writeText(">>\nstartxref\n");
    outputFile.writeNumber(static_cast<int64_t>(xrefOffset));
    outputFile.writeText("\n%%EOF");
}
