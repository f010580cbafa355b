// Reading the cross-reference sections of an XrefTable: the "startxref"
// offset, classic tables with their trailers, cross-reference streams, and
// the stream that a hybrid-reference trailer names in XRefStm.
//
// Format notes:
// - Sections are read newest first and an entry is written only while it is
//   still undefined (offset -1), so the newest definition of an object wins.
// - Entries of a classic table are read as tokens, not as 20-byte records:
//   any white space between the numbers and keywords is accepted, and words
//   after an entry are skipped.
// - Sizes come from the file and are not trusted: a subsection, Size or
//   Index pair that would make the table larger than the file could justify
//   is refused with the section's own parse message (see maxTableSize).
#include "XrefTable.h"

#include "CPdfException.h"
#include "FileWindowStream.h"
#include "PdfMessages.h"
#include "PdfParser.h"
#include "PdfStream.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace {

// The tail of the file searched for "startxref".
constexpr int32_t kTailLength = 1023;
constexpr char kStartXref[] = "startxref";
constexpr int32_t kStartXrefLength = sizeof kStartXref - 1;

// What a number after "startxref" too large for 64 bits stands for: like
// any number beyond the file's offsets, it names no section.
constexpr int64_t kStartXrefCeiling = int64_t(1) << 40;

// Widths of the three fields of a cross-reference stream entry.
constexpr int kStreamFieldCount = 3;
// An entry's type when its field has width 0: in use.
constexpr uint64_t kDefaultEntryType = static_cast<uint64_t>(XrefEntryKind::InUse);

bool isStartXrefSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One big-endian field of a cross-reference stream entry. A width of 0 or
// less reads nothing and gives 0; wider than 8 bytes keeps the low 64 bits.
uint64_t readStreamField(PdfStream& data, int32_t width)
{
    uint64_t value = 0;
    for (int32_t i = 0; i < width; ++i) {
        int c = data.nextByte();
        if (c < 0) {
            throw CPdfException(PdfMessages::XrefStreamUnexpectedEof);
        }
        value = (value << 8) | static_cast<uint64_t>(c);
    }
    return value;
}

// Object numbers, generations and indexes are 32-bit: a larger value stands
// at the end of that range, where it names nothing.
int32_t numberField(uint64_t value)
{
    return static_cast<int32_t>(std::min<uint64_t>(value, INT32_MAX));
}
} // namespace

// Words after a table entry, on its line ("0000000009 00000 n life is too
// short"), which some writers leave: they name nothing and are passed over
// up to the next entry or subsection (a number) or "trailer". Numbers among
// such words cannot be told from the next entry.
void XrefTable::skipStrayText(PdfParser& parser)
{
    while (parser.current.kind != PdfObjectKind::Integer &&
           parser.current.kind != PdfObjectKind::EndOfFile &&
           parser.current.kind != PdfObjectKind::Error &&
           !PdfObject::isKeyword(parser.current, "trailer")) {
        parser.shift();
    }
}

FileWindowStream* XrefTable::openWindowAt(int64_t offset)
{
    // An offset outside the file gives an empty window: the caller then
    // meets the end of the data and reports its own parse message.
    int64_t absolute = int64_t(headerOffset) + offset;
    if (absolute < 0 || absolute > int64_t(fileLength)) {
        absolute = fileLength;
    }
    PdfObject noDictionary;
    noDictionary.setNull();
    return document->openWindow(static_cast<uint64_t>(absolute), 0, noDictionary,
                                WindowEnd::EndOfFile);
}

void XrefTable::growTable(int64_t size)
{
    if (size > int64_t(entryTable.size())) {
        entryTable.resize(static_cast<size_t>(size));
    }
}

int64_t XrefTable::findStartXref()
{
    if (fileLength >= uint64_t(kTailLength)) {
        document->seek(-kTailLength, SEEK_END);
    } else {
        document->seek(0, SEEK_SET);
    }
    char tail[kTailLength + 1];
    int32_t n = 0;
    while (n < kTailLength) {
        int c = document->nextByte();
        if (c < 0) {
            break;
        }
        tail[n++] = c == 0 ? ' ' : static_cast<char>(c);
    }
    tail[n] = '\0';

    int64_t value = 0;
    for (int32_t i = n - kStartXrefLength; i >= 0; --i) {
        if (std::memcmp(tail + i, kStartXref, kStartXrefLength) != 0) {
            continue;
        }
        int32_t p = i + kStartXrefLength;
        while (p < n && isStartXrefSpace(static_cast<unsigned char>(tail[p]))) {
            ++p;
        }
        bool negative = false;
        if (p < n && (tail[p] == '-' || tail[p] == '+')) {
            negative = tail[p] == '-';
            ++p;
        }
        int32_t digitsEnd = p;
        while (digitsEnd < n && tail[digitsEnd] >= '0' && tail[digitsEnd] <= '9') {
            ++digitsEnd;
        }
        // No digits leave the value 0.
        if (std::from_chars(tail + p, tail + digitsEnd, value).ec ==
            std::errc::result_out_of_range) {
            value = kStartXrefCeiling;
        }
        if (negative) {
            value = -value;
        }
        break;
    }
    if (value == 0) {
        throw CPdfException(PdfMessages::FileDamaged);
    }
    return value;
}

void XrefTable::noteOlderCopy(XrefEntryKind kind, int64_t offset)
{
    if (kind == XrefEntryKind::InUse && offset > 0 && offset < int64_t(fileLength)) {
        otherPositions.push_back(int64_t(headerOffset) + offset);
    }
}

bool XrefTable::readSection(int64_t offset, int64_t& prevOffset)
{
    bool newest = sectionsRead++ == 0;
    otherPositions.push_back(int64_t(headerOffset) + offset);
    int64_t subsections = plainTableStart(offset);
    if (subsections >= 0) {
        return readPlainTableSection(subsections, prevOffset);
    }
    PdfParser parser(nullptr, openWindowAt(offset));
    PdfObject first;
    parser.getObject(first);
    if (PdfObject::isKeyword(first, "xref")) {
        return readTableSection(parser, prevOffset);
    }
    if (newest) {
        newestKind = XrefSectionKind::Stream;
    }
    if (first.kind != PdfObjectKind::Integer) {
        throw CPdfException(PdfMessages::CantParseXref);
    }
    PdfObject generation;
    parser.getObject(generation);
    if (generation.kind != PdfObjectKind::Integer) {
        throw CPdfException(PdfMessages::CantParseXrefStream);
    }
    PdfObject keywordObject;
    parser.getObject(keywordObject);
    if (!PdfObject::isKeyword(keywordObject, "obj")) {
        throw CPdfException(PdfMessages::CantParseXrefStream);
    }
    PdfObject stream;
    parser.getObject(stream);
    if (stream.kind != PdfObjectKind::Stream) {
        throw CPdfException(PdfMessages::CantParseXrefStream);
    }
    return readStreamSection(*stream.value.stream, true, prevOffset);
}

bool XrefTable::readTableSection(PdfParser& parser, int64_t& prevOffset)
{
    // The entries this section defines as free, which its XRefStm stream may
    // fill (see readHybridStream).
    std::vector<int32_t> freeInSection;
    readTableSubsections(parser, freeInSection);
    return readSectionTrailer(parser, freeInSection, prevOffset);
}

// Subsections up to the "trailer" keyword, which the parser has read then.
void XrefTable::readTableSubsections(PdfParser& parser, std::vector<int32_t>& freeInSection)
{
    for (;;) {
        PdfObject firstObject;
        parser.getObject(firstObject);
        if (PdfObject::isKeyword(firstObject, "trailer")) {
            break;
        }
        PdfObject countObject;
        if (firstObject.kind == PdfObjectKind::Integer) {
            parser.getObject(countObject);
        }
        if (firstObject.kind != PdfObjectKind::Integer ||
            countObject.kind != PdfObjectKind::Integer) {
            throw CPdfException(PdfMessages::CantParseXrefTable);
        }
        int64_t first = firstObject.value.integer;
        int64_t count = countObject.value.integer;
        // Every listed entry takes bytes of the file, so a count beyond the
        // file size cannot be true.
        if (first < 0 || count < 0 || count > int64_t(fileLength) || first + count > maxTableSize) {
            throw CPdfException(PdfMessages::CantParseXrefTable);
        }
        readTableEntries(parser, first, count, freeInSection);
    }
}

bool XrefTable::readSectionTrailer(PdfParser& parser, const std::vector<int32_t>& freeInSection,
                                   int64_t& prevOffset)
{
    PdfObject sectionTrailer;
    parser.getObject(sectionTrailer);
    if (sectionTrailer.kind != PdfObjectKind::Dictionary) {
        throw CPdfException(PdfMessages::TrailerWrongType);
    }
    if (trailer.kind == PdfObjectKind::None) {
        trailer.copyFrom(sectionTrailer);
    }
    PdfDictionary& dictionary = *sectionTrailer.value.dictionary;

    // A hybrid-reference file lists the objects of its object streams only
    // in the stream that XRefStm names; its classic tables show them as free
    // or leave them out. That stream belongs to this section, so it is read
    // before the older sections of the Prev chain.
    PdfObject hybridOffset;
    dictionary.lookupRaw("XRefStm", hybridOffset);
    if (hybridOffset.kind == PdfObjectKind::Integer) {
        if (sectionsRead == 1) {
            newestKind = XrefSectionKind::Hybrid;
        }
        otherPositions.push_back(int64_t(headerOffset) + hybridOffset.value.integer);
        readHybridStream(hybridOffset.value.integer, freeInSection);
    }

    PdfObject prev;
    dictionary.lookupRaw("Prev", prev);
    if (prev.kind != PdfObjectKind::Integer) {
        return false;
    }
    prevOffset = prev.value.integer;
    return true;
}

// The count entries of one subsection from number first on; the free ones
// that it is the first to define are added to freeInSection.
void XrefTable::readTableEntries(PdfParser& parser, int64_t first, int64_t count,
                                 std::vector<int32_t>& freeInSection)
{
    growTable(first + count);
    for (int64_t n = first; n < first + count; ++n) {
        PdfObject offset;
        PdfObject generation;
        PdfObject keyword;
        parser.getObject(offset);
        parser.getObject(generation);
        parser.getObject(keyword);
        XrefEntryKind kind;
        if (PdfObject::isKeyword(keyword, "n")) {
            kind = XrefEntryKind::InUse;
        } else if (PdfObject::isKeyword(keyword, "f")) {
            kind = XrefEntryKind::Free;
        } else {
            throw CPdfException(PdfMessages::CantParseXrefTable);
        }
        if (offset.kind != PdfObjectKind::Integer || generation.kind != PdfObjectKind::Integer) {
            throw CPdfException(PdfMessages::CantParseXrefTable);
        }
        recordTableEntry(n, offset.value.integer, generation.value.integer, kind, freeInSection);
        skipStrayText(parser);
    }
}

// The stream's entries fill every entry that the section's table shows as
// free: those objects are in object streams, which only the stream can say.
// Its other entries fill only what no section has defined yet, so that the
// table's own entries in use win. A free entry the stream does not define
// stays the table's.
void XrefTable::readHybridStream(int64_t offset, const std::vector<int32_t>& freeInSection)
{
    std::vector<XrefEntry> tableEntries;
    tableEntries.reserve(freeInSection.size());
    for (int32_t n : freeInSection) {
        XrefEntry& entry = entryTable[static_cast<size_t>(n)];
        tableEntries.push_back(entry);
        entry = XrefEntry();
    }

    PdfParser parser(nullptr, openWindowAt(offset));
    PdfObject number;
    PdfObject generation;
    PdfObject keyword;
    PdfObject stream;
    parser.getObject(number);
    if (number.kind == PdfObjectKind::Integer) {
        parser.getObject(generation);
    }
    if (generation.kind == PdfObjectKind::Integer) {
        parser.getObject(keyword);
    }
    if (PdfObject::isKeyword(keyword, "obj")) {
        parser.getObject(stream);
    }
    if (stream.kind != PdfObjectKind::Stream) {
        throw CPdfException(PdfMessages::CantParseXrefStream);
    }
    int64_t ignoredPrev = 0;
    readStreamSection(*stream.value.stream, false, ignoredPrev);
    for (size_t i = 0; i < freeInSection.size(); ++i) {
        XrefEntry& entry = entryTable[static_cast<size_t>(freeInSection[i])];
        if (entry.offset == -1) {
            entry = tableEntries[i];
        }
    }
}

bool XrefTable::readStreamSection(PdfStream& stream, bool isChainSection, int64_t& prevOffset)
{
    PdfDictionary* dictionary = stream.dictionary();
    if (dictionary == nullptr) {
        throw CPdfException(PdfMessages::CantParseXrefStream);
    }

    // Size only stands for the Index a stream without one has: the table
    // grows by the entries the stream lists, so that sparse numbers cost
    // their entries, not all numbers up to Size.
    PdfObject size;
    dictionary->lookupRaw("Size", size);
    if (size.kind != PdfObjectKind::Integer || size.value.integer < 0 ||
        size.value.integer > maxTableSize) {
        throw CPdfException(PdfMessages::XrefStreamSizeWrongType);
    }

    PdfObject widthsObject;
    dictionary->lookupRaw("W", widthsObject);
    if (widthsObject.kind != PdfObjectKind::Array) {
        throw CPdfException(PdfMessages::XrefStreamWWrongType);
    }
    PdfArray& widthsArray = *widthsObject.value.array;
    if (widthsArray.size() < kStreamFieldCount) {
        throw CPdfException(PdfMessages::XrefStreamWWrongLength);
    }
    int32_t widths[kStreamFieldCount];
    for (int i = 0; i < kStreamFieldCount; ++i) {
        PdfObject width;
        widthsArray.get(i, width);
        if (width.kind != PdfObjectKind::Integer) {
            throw CPdfException(PdfMessages::XrefStreamWWrongType);
        }
        widths[i] = saturatedInt32(width.value.integer);
    }

    stream.rewind();

    PdfObject index;
    dictionary->lookupRaw("Index", index);
    if (index.kind == PdfObjectKind::Array) {
        PdfArray& pairs = *index.value.array;
        int32_t k = pairs.size();
        for (int32_t i = 0; i < k - 1; i += 2) {
            PdfObject first;
            PdfObject count;
            pairs.get(i, first);
            pairs.get(i + 1, count);
            if (first.kind != PdfObjectKind::Integer || count.kind != PdfObjectKind::Integer) {
                throw CPdfException(PdfMessages::XrefStreamIndexWrongType);
            }
            int64_t firstNumber = first.value.integer;
            int64_t entryCount = count.value.integer;
            if (firstNumber < 0 || entryCount < 0 || firstNumber + entryCount > maxTableSize) {
                throw CPdfException(PdfMessages::XrefStreamIndexWrongType);
            }
            readStreamSubsection(stream, widths, firstNumber, entryCount);
        }
    } else {
        readStreamSubsection(stream, widths, 0, size.value.integer);
    }

    if (!isChainSection) {
        return false;
    }
    if (trailer.kind == PdfObjectKind::None) {
        trailer.setDictionary(dictionary);
    }
    PdfObject prev;
    dictionary->lookupRaw("Prev", prev);
    if (prev.kind != PdfObjectKind::Integer) {
        return false;
    }
    prevOffset = prev.value.integer;
    return true;
}

void XrefTable::readStreamSubsection(PdfStream& data, const int32_t widths[3], int64_t first,
                                     int64_t count)
{
    for (int64_t n = first; n < first + count; ++n) {
        uint64_t type = widths[0] == 0 ? kDefaultEntryType : readStreamField(data, widths[0]);
        uint64_t field2 = readStreamField(data, widths[1]);
        uint64_t field3 = readStreamField(data, widths[2]);
        // Grown entry by entry: a subsection claims no more entries than
        // its data holds.
        growTable(n + 1);
        XrefEntry& entry = entryTable[static_cast<size_t>(n)];
        if (entry.offset != -1) {
            if (type == static_cast<uint64_t>(XrefEntryKind::InUse)) {
                noteOlderCopy(XrefEntryKind::InUse, static_cast<int64_t>(field2));
            }
            continue;
        }
        // The entry types of the file are the numbers of XrefEntryKind.
        if (type > static_cast<uint64_t>(XrefEntryKind::Compressed)) {
            throw CPdfException(PdfMessages::XrefStreamWrongEntryType);
        }
        // An object stream that lists itself among its members: that one
        // entry is meaningless (a stream cannot be inside itself), and an
        // older section's entry for the stream still finds it.
        if (type == static_cast<uint64_t>(XrefEntryKind::Compressed) &&
            field2 == static_cast<uint64_t>(n)) {
            continue;
        }
        entry.kind = static_cast<XrefEntryKind>(type);
        // An offset, or for a compressed object the number of its object stream.
        entry.offset = entry.kind == XrefEntryKind::Compressed ? numberField(field2)
                                                               : static_cast<int64_t>(field2);
        entry.generation = numberField(field3);
    }
}
