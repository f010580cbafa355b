// XrefTable: classic cross-reference sections in the form writers give
// them, read straight from their bytes.
//
// Format notes: after "xref", each subsection is a line "first count" and
// count entries of twenty bytes, "oooooooooo ggggg n" (or f) and a two-byte
// end of line. The parser reads any spacing and stray text as well, at the
// cost of a few objects per entry; here the entries of the common form are
// taken at a fixed stride, and at the first byte that departs from it the
// parser goes on from there, as it would have stood at that point.
#include "XrefTable.h"

#include "FileWindowStream.h"
#include "InputSource.h"
#include "PdfParser.h"
#include "TokenSyntax.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int64_t EntryLength = 20;
// Bytes read at a time: the table is read through in blocks, so that a huge
// table costs no more memory than one block.
constexpr size_t PlainBlock = 64 * 1024;
// Numbers of more digits than this are left to the parser, which saturates.
constexpr int LongestPlainNumber = 18;

bool isDigit(uint8_t byte)
{
    return byte >= '0' && byte <= '9';
}

int64_t digitsValue(const uint8_t* digits, int count)
{
    int64_t value = 0;
    for (int i = 0; i < count; ++i) {
        value = value * 10 + (digits[i] - '0');
    }
    return value;
}

// The value of count bytes at p that must all be decimal digits; false when
// one is not.
bool readDigits(const uint8_t* p, int count, int64_t& value)
{
    value = 0;
    for (int i = 0; i < count; ++i) {
        unsigned digit = unsigned(p[i]) - '0';
        if (digit > 9) {
            return false;
        }
        value = value * 10 + digit;
    }
    return true;
}
} // namespace

// The bytes of the file from a position on, a block at a time.
class XrefTable::PlainBytes
{
public:
    PlainBytes(InputSource& source, int64_t headerOffset, int64_t fileLength)
        : source(source), headerOffset(headerOffset), fileLength(fileLength)
    {
    }

    // At least wanted bytes from position (relative to the header) on, fewer
    // only at the end of the file; begin points at position's byte.
    size_t at(int64_t position, size_t wanted, const uint8_t*& begin)
    {
        int64_t absolute = headerOffset + position;
        if (blockStart < 0 || absolute < blockStart ||
            absolute + int64_t(wanted) > blockStart + int64_t(block.size())) {
            size_t size = static_cast<size_t>(std::max<int64_t>(
                0, std::min<int64_t>(int64_t(std::max(PlainBlock, wanted)), fileLength - absolute)));
            block.resize(size);
            block.resize(absolute < 0 ? 0 : source.readAt(uint64_t(absolute), block.data(), size));
            blockStart = absolute;
        }
        begin = block.data() + (absolute - blockStart);
        return static_cast<size_t>(blockStart + int64_t(block.size()) - absolute);
    }

private:
    InputSource& source;
    int64_t headerOffset;
    int64_t fileLength;
    std::vector<uint8_t> block;
    int64_t blockStart = -1;
};

// From position (after "xref") on, the subsections in the common form; stop
// tells where the parser is to go on and in which state.
void XrefTable::readPlainSubsections(int64_t position, std::vector<int32_t>& freeInSection,
                                     PlainStop& stop)
{
    PlainBytes bytes(document->source(), headerOffset, int64_t(fileLength));
    stop = PlainStop();
    stop.position = position;
    const uint8_t* p = nullptr;
    for (;;) {
        // Between subsections: white space, then "first count" or "trailer".
        size_t left = bytes.at(stop.position, 64, p);
        size_t i = 0;
        while (i < left && TokenSyntax::isWhiteSpace(p[i])) {
            ++i;
        }
        int64_t values[2];
        for (int64_t& value : values) {
            size_t digits = i;
            while (i < left && isDigit(p[i]) && int(i - digits) < LongestPlainNumber) {
                ++i;
            }
            if (i == digits || i >= left || !TokenSyntax::isWhiteSpace(p[i])) {
                return; // "trailer", or anything else: the parser's
            }
            value = digitsValue(p + digits, int(i - digits));
            while (i < left && TokenSyntax::isWhiteSpace(p[i])) {
                ++i;
            }
        }
        int64_t first = values[0];
        int64_t count = values[1];
        if (count > int64_t(fileLength) || first + count > maxTableSize) {
            return; // the parser refuses it
        }
        stop.position += int64_t(i);
        stop.afterEntry = false;
        stop.next = first;
        stop.remaining = count;
        growTable(first + count);
        while (stop.remaining > 0) {
            if (!readPlainEntries(bytes, stop, freeInSection)) {
                return;
            }
        }
    }
}

// The entries of the current subsection that the block at stop.position
// holds; false at one that departs from the common form.
bool XrefTable::readPlainEntries(PlainBytes& bytes, PlainStop& stop,
                                 std::vector<int32_t>& freeInSection)
{
    const uint8_t* p = nullptr;
    size_t left = bytes.at(stop.position, EntryLength, p);
    int64_t entries = std::min<int64_t>(stop.remaining, int64_t(left) / EntryLength);
    if (entries == 0) {
        return false;
    }
    for (int64_t k = 0; k < entries; ++k, p += EntryLength) {
        int64_t offset = 0;
        int64_t generation = 0;
        bool plain = p[10] == ' ' && p[16] == ' ' && (p[17] == 'n' || p[17] == 'f') &&
                     TokenSyntax::isWhiteSpace(p[18]) && TokenSyntax::isWhiteSpace(p[19]) &&
                     readDigits(p, 10, offset) && readDigits(p + 11, 5, generation);
        if (!plain) {
            return false;
        }
        recordTableEntry(stop.next, offset, generation,
                         p[17] == 'n' ? XrefEntryKind::InUse : XrefEntryKind::Free,
                         freeInSection);
        ++stop.next;
        --stop.remaining;
        stop.position += EntryLength;
        stop.afterEntry = true;
    }
    return true;
}

// Where the subsections of a section at offset start, when "xref" stands
// right there (white space before it allowed); -1 when not.
int64_t XrefTable::plainTableStart(int64_t offset)
{
    if (offset < 0) {
        return -1;
    }
    PlainBytes bytes(document->source(), headerOffset, int64_t(fileLength));
    const uint8_t* p = nullptr;
    size_t left = bytes.at(offset, 64, p);
    size_t i = 0;
    while (i < left && TokenSyntax::isWhiteSpace(p[i])) {
        ++i;
    }
    if (left - i > 4 && std::memcmp(p + i, "xref", 4) == 0 && !TokenSyntax::isRegular(p[i + 4])) {
        return offset + int64_t(i) + 4;
    }
    return -1;
}

// The section whose subsections start at position: as far as they have the
// common form from their bytes, then through the parser, which stands where
// it would had it read them all.
bool XrefTable::readPlainTableSection(int64_t position, int64_t& prevOffset)
{
    std::vector<int32_t> freeInSection;
    PlainStop stop;
    readPlainSubsections(position, freeInSection, stop);
    PdfParser parser(nullptr, openWindowAt(stop.position));
    if (stop.afterEntry) {
        skipStrayText(parser);
    }
    if (stop.remaining > 0) {
        readTableEntries(parser, stop.next, stop.remaining, freeInSection);
    }
    readTableSubsections(parser, freeInSection);
    return readSectionTrailer(parser, freeInSection, prevOffset);
}

// The first section to define an entry wins.
void XrefTable::recordTableEntry(int64_t n, int64_t offset, int64_t generation, XrefEntryKind kind,
                                 std::vector<int32_t>& freeInSection)
{
    XrefEntry& entry = entryTable[static_cast<size_t>(n)];
    if (entry.offset == -1) {
        entry.offset = offset;
        entry.generation = saturatedInt32(generation);
        entry.kind = kind;
        if (kind == XrefEntryKind::Free) {
            freeInSection.push_back(static_cast<int32_t>(n));
        }
    } else {
        noteOlderCopy(kind, offset);
    }
}
