#include "io/MergeOutput.h"

#include "CPdfException.h"
#include "FormatMessage.h"
#include "TokenSyntax.h"
#include "io/MergeInput.h"
#include "messages/MergeMessages.h"
#include "text/ObjectText.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <system_error>

namespace {
constexpr char HeaderMarker[] = "%PDF-";
constexpr size_t HeaderMarkerLength = sizeof HeaderMarker - 1;
// "%PDF-1.x": the version starts right after the marker; the shortest
// header holds its major digit, the point and one minor digit.
constexpr size_t VersionIndex = HeaderMarkerLength;
constexpr size_t ShortestHeader = VersionIndex + 3;
// Bytes after the marker that a version is read from ("%PDF-1.7" and
// longer forms such as "%PDF-1.10" alike).
constexpr size_t VersionReadSize = 16;
// The header lines are short; this much of the first input is looked at.
constexpr size_t HeaderReadSize = 64 * 1024;
// Largest offset that fits the ten digits of a table entry.
constexpr uint64_t LargestEntryOffset = 9999999999ULL;
constexpr uint32_t LargestGeneration = 99999;
// One table entry, "oooooooooo ggggg n \r": ten offset digits, five
// generation digits, the kind at index 17, 20 bytes in all.
constexpr char EntryPattern[] = "0000000000 00000 n \r";
constexpr size_t EntrySize = sizeof EntryPattern - 1;
constexpr size_t EntryOffsetEnd = 10;
constexpr size_t EntryGenerationEnd = 16;
constexpr size_t EntryKindIndex = 17;
// Entries collected before each write.
constexpr size_t EntriesPerBlock = 4096;
// Object streams are read by PDF 1.5 and later: a compact output's header says so.
const PdfVersion CompactVersion{true, 1, 5, "1.5"};

// The version of an input, read right after its own "%PDF-" marker; unknown
// when the input has no marker there or no version after it.
PdfVersion inputVersion(MergeInput& input)
{
    std::string bytes = input.readBytes(input.headerOffset(), VersionIndex + VersionReadSize);
    if (bytes.compare(0, HeaderMarkerLength, HeaderMarker) != 0) {
        return PdfVersion();
    }
    return PdfVersion::parse(bytes, VersionIndex);
}

size_t lineEnd(const std::string& bytes, size_t from)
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

// Writes value's decimal digits right-aligned into the zeros of field[0, end).
void writeDigits(char* field, size_t end, uint64_t value)
{
    char digits[24];
    std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value);
    size_t length = static_cast<size_t>(written.ptr - digits);
    std::memcpy(field + end - length, digits, length);
}
} // namespace

void MergeOutput::rememberEntry(int32_t n)
{
    if (inStep && static_cast<size_t>(n) < stepCount) {
        replacedEntries.emplace_back(n, entries[n]);
        if (compact) {
            replacedPlaces.push_back(streamPlace(n));
        }
    }
}

uint64_t MergeOutput::entryOffset() const
{
    uint64_t offset = file.position() - update.headerOffset;
    // A cross-reference stream's offsets have room for any file.
    bool stream = compact || (updating && update.kind == XrefSectionKind::Stream);
    if (!stream && offset > LargestEntryOffset) {
        throw CPdfException(formatMessage(MergeMessages::OutputTooLarge, file.path().c_str()));
    }
    return offset;
}

void MergeOutput::place(int32_t n, int32_t generation)
{
    endHeldObject();
    rememberEntry(n);
    OutputEntry& entry = entries[n];
    entry.offset = entryOffset();
    entry.inUse = true;
    entry.generation = generation;
    if (compact) {
        setStreamPlace(n, ObjectStreamPlace());
        holdObject(n);
    } else if (updating && n < update.firstNewNumber) {
        holdObject(n);
    }
}

void MergeOutput::placeUnused(int32_t n)
{
    endHeldObject();
    rememberEntry(n);
    entries[n].offset = entryOffset();
    entries[n].inUse = false;
    if (compact) {
        setStreamPlace(n, ObjectStreamPlace());
    }
}

void MergeOutput::write(const void* bytes, size_t count)
{
    if (heldNumber == 0) {
        file.write(bytes, count);
        return;
    }
    held.append(static_cast<const char*>(bytes), count);
    if (held.size() > LongestHeldObject) {
        writeHeldObjectOut();
    }
}

void MergeOutput::writeText(const char* text)
{
    write(text, std::char_traits<char>::length(text));
}

void MergeOutput::writeNumber(int64_t value)
{
    DecimalText text(value);
    write(text.data(), text.size());
}

void MergeOutput::writeObjectText(const ObjectText& text, size_t from)
{
    // Stream data copied from an input is never held: the object is a stream.
    if (heldNumber != 0 && text.hasDataInFile()) {
        writeHeldObjectOut();
    }
    text.forEachPiece(from, [this](const uint8_t* piece, size_t length) {
        if (heldNumber != 0) {
            write(piece, length);
        } else {
            file.writeBlock(piece, length);
        }
    });
}

int32_t MergeOutput::addObjects(int32_t count)
{
    int32_t first = static_cast<int32_t>(entries.size());
    entries.grow(static_cast<size_t>(count));
    return first;
}

void MergeOutput::beginObject(int32_t n)
{
    place(n, 0);
    writeNumber(n);
    writeText(" 0 obj\n");
}

void MergeOutput::writeReference(int64_t number, int32_t generation)
{
    std::string reference;
    TokenSyntax::appendReference(reference, number, generation);
    write(reference);
}

// Format notes: the header is the first input's "%PDF-" line and the comment
// lines right after it (the binary marker), never what follows them: in an
// updated file that could be a whole old revision. Its version becomes the
// higher of the two inputs'.
void MergeOutput::writeHeader(MergeInput& first, MergeInput& second)
{
    const PdfVersion firstVersion = inputVersion(first);
    PdfVersion version = std::max(firstVersion, inputVersion(second));
    if (compact) {
        version = std::max(version, CompactVersion);
    }

    // The header never reaches into the first object.
    uint64_t firstHeader = first.headerOffset();
    uint64_t firstObject = UINT64_MAX;
    for (int32_t n = 1; n < first.count(); ++n) {
        const XrefEntry& entry = first.entry(n);
        if (entry.kind == XrefEntryKind::InUse && entry.offset > 0) {
            firstObject =
                std::min<uint64_t>(firstObject, firstHeader + static_cast<uint64_t>(entry.offset));
        }
    }
    std::string bytes = first.readBytes(firstHeader, HeaderReadSize);
    if (firstObject >= firstHeader + ShortestHeader && firstObject - firstHeader < bytes.size()) {
        bytes.resize(static_cast<size_t>(firstObject - firstHeader));
    }

    std::string header;
    if (bytes.compare(0, HeaderMarkerLength, HeaderMarker) == 0 &&
        bytes.size() >= ShortestHeader) {
        size_t end = lineEnd(bytes, 0);
        while (end < bytes.size() && bytes[end] == '%') {
            end = lineEnd(bytes, end);
        }
        header = bytes.substr(0, end);
        // The first input's version text gives way to the higher one; a
        // header without a readable version keeps its own text.
        if (firstVersion.known && version.known) {
            header.replace(VersionIndex, firstVersion.text.size(), version.text);
        }
    } else {
        // No marker where the reader found the file to start: write a plain one.
        header = HeaderMarker;
        header += version.known ? version.text : "1.4";
    }
    if (header.back() != '\r' && header.back() != '\n') {
        header += '\n';
    }
    entries[0].offset = file.position();
    headerVersion = PdfVersion::parse(header, VersionIndex);
    file.write(header);
}

PdfVersion MergeOutput::versionOf(MergeInput& input)
{
    return inputVersion(input);
}

std::string MergeOutput::raisedVersion(MergeInput& first, const PdfVersion& wanted)
{
    PdfVersion own = inputVersion(first);
    PdfObject catalog, named;
    first.fetch(first.rootNumber(), catalog);
    if (catalog.kind == PdfObjectKind::Dictionary) {
        catalog.value.dictionary->lookup("Version", named);
    }
    if (named.kind == PdfObjectKind::Name) {
        own = std::max(own, PdfVersion::parse(named.text(), 0));
    }
    return wanted.known && own < wanted ? "/" + wanted.text : std::string();
}

// A version written over the one in place must have its length: versions of
// another length ("1.10") are not in use, and the header keeps its own then.
void MergeOutput::raiseVersionFor(MergeInput& second)
{
    PdfVersion version = inputVersion(second);
    if (!headerVersion.known || !(headerVersion < version) ||
        version.text.size() != headerVersion.text.size()) {
        return;
    }
    headerVersion = version;
    file.overwrite(entries[0].offset + VersionIndex, version.text.data(), version.text.size());
}

void MergeOutput::beginStep()
{
    stepStart = file.position();
    stepCount = entries.size();
    stepVersion = headerVersion;
    inStep = true;
    replacedEntries.clear();
    replacedPlaces.clear();
}

void MergeOutput::endStep()
{
    // The next join reads every object of this one back from the file.
    endHeldObject();
    if (compact) {
        writeObjectStream();
    }
    file.flush();
}

void MergeOutput::undoStep()
{
    dropHeldObjects();
    file.truncate(stepStart);
    if (headerVersion.text != stepVersion.text) {
        headerVersion = stepVersion;
        file.overwrite(entries[0].offset + VersionIndex, stepVersion.text.data(),
                       stepVersion.text.size());
    }
    for (size_t i = replacedEntries.size(); i-- > 0;) {
        int32_t n = replacedEntries[i].first;
        entries[n] = replacedEntries[i].second;
        if (compact) {
            setStreamPlace(n, replacedPlaces[i]);
        }
    }
    replacedEntries.clear();
    replacedPlaces.clear();
    entries.shrink(stepCount);
    if (places.size() > stepCount) {
        places.resize(stepCount);
    }
}

std::vector<int32_t> MergeOutput::stepNumbers() const
{
    std::vector<int32_t> numbers;
    numbers.reserve(replacedEntries.size() + entries.size() - stepCount);
    for (const auto& entry : replacedEntries) {
        numbers.push_back(entry.first);
    }
    // An entry placed twice in the step is listed once.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    for (size_t n = stepCount; n < entries.size(); ++n) {
        numbers.push_back(static_cast<int32_t>(n));
    }
    return numbers;
}

void MergeOutput::finish(int32_t root, int32_t rootGeneration, int32_t info, int32_t infoGeneration)
{
    endHeldObject();
    if (compact) {
        finishCompact(root, rootGeneration, info, infoGeneration);
        file.close();
        return;
    }
    uint64_t xrefOffset = file.position();
    writeXrefTable();
    writeTrailer(xrefOffset, root, rootGeneration, info, infoGeneration);
    file.close();
}

void MergeOutput::writeXrefTable()
{
    size_t count = entries.size();
    file.writeText("xref\n0 ");
    file.writeNumber(static_cast<int64_t>(count));
    file.writeText("\r");
    file.writeText("0000000000 65535 f \r");
    writeTableEntries(1, count);
}

void MergeOutput::writeTableEntries(size_t first, size_t end)
{
    std::string block;
    block.reserve(EntrySize * std::min(end - first, EntriesPerBlock));
    char line[EntrySize];
    for (size_t i = first; i < end; ++i) {
        const OutputEntry& entry = entries[static_cast<int32_t>(i)];
        uint64_t offset = entry.offset == OutputEntry::NotPlaced ? 0 : entry.offset;
        if (offset > LargestEntryOffset) {
            throw CPdfException(formatMessage(MergeMessages::OutputTooLarge, file.path().c_str()));
        }
        uint32_t generation =
            entry.inUse ? std::min(static_cast<uint32_t>(entry.generation), LargestGeneration) : 0;
        std::memcpy(line, EntryPattern, EntrySize);
        writeDigits(line, EntryOffsetEnd, offset);
        writeDigits(line, EntryGenerationEnd, generation);
        if (!entry.inUse) {
            line[EntryKindIndex] = 'f';
        }
        block.append(line, EntrySize);
        if (block.size() >= EntrySize * EntriesPerBlock) {
            file.write(block);
            block.clear();
        }
    }
    file.write(block);
}

void MergeOutput::writeTrailer(uint64_t xrefOffset, int32_t root, int32_t rootGeneration,
                               int32_t info, int32_t infoGeneration)
{
    file.writeText("trailer\n<<\n/Size ");
    file.writeNumber(static_cast<int64_t>(entries.size()));
    file.writeText("\n/Root ");
    writeReference(root, rootGeneration);
    file.writeText("\n");
    if (info != 0) {
        file.writeText("/Info ");
        writeReference(info, infoGeneration);
        file.writeText("\n");
    }
    file.writeText(">>\nstartxref\n");
    file.writeNumber(static_cast<int64_t>(xrefOffset));
    file.writeText("\n%%EOF");
}
