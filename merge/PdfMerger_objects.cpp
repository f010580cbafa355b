// Object texts: cutting one object out of an input (or building it for an
// object kept in an object stream), and writing a second-input object with
// its number and its references shifted past the first input's numbers.
#include "PdfMerger.h"

#include "CPdfException.h"
#include "MergeMessages.h"

#include <algorithm>

using namespace ObjectTextScanner;

// First read of an object: most objects fit, so one window read serves them.
static constexpr size_t FirstReadSize = 4096;
// Bytes read past a stream's data to find its "endstream".
static constexpr size_t EndstreamSlack = 64;
// A buffer that grew beyond this for one object is given back afterwards.
static constexpr size_t KeptCapacity = 1024 * 1024;

uint64_t bodyLengthKey(uint64_t length, int32_t generation)
{
    return (length << 16) | (static_cast<uint32_t>(generation) & 0xffff);
}

size_t ObjectText::bodyStart() const
{
    return std::min(header.objEnd + 1, bytes.size());
}

static int32_t entryGeneration(const std::vector<XrefEntry>& entries, int32_t n)
{
    if (n < 0 || static_cast<size_t>(n) >= entries.size() ||
        entries[n].kind == XrefEntryKind::Compressed) {
        return 0;
    }
    return entries[n].generation;
}

// Format notes: an object's text runs from its header to "endobj" and the
// byte after it. Stream data may contain the word "endobj", so the data is
// skipped by its /Length when that leads to "endstream"; otherwise the
// first "endobj" after the data's start ends the object.
bool PdfMerger::readInUseText(InputFile& file, int32_t n, XrefTable* xref, uint64_t position,
                              uint64_t limit, ObjectText& text, bool mayStopAtHead)
{
    if (position >= limit) {
        return false;
    }
    // The object's text lies before limit, the next object's start: bytes
    // read beyond it are not scanned.
    uint64_t available = limit - position;
    size_t wanted = FirstReadSize;
    file.read(position, wanted, text.bytes);
    for (;;) {
        size_t scanned = static_cast<size_t>(std::min<uint64_t>(text.size(), available));
        bool atEnd = scanned >= available;
        if (!readHeader(text.data(), scanned, text.header, atEnd)) {
            if (atEnd || text.size() > FirstReadSize) {
                return false;
            }
        } else {
            // An entry whose offset holds another object's header (or none)
            // gives no text; the object is left out.
            if (text.header.number != n) {
                return false;
            }
            scanHead(text.data(), scanned, text.header.objEnd, text.head, atEnd);
            if (text.head.complete) {
                break;
            }
        }
        if (atEnd) {
            return false;
        }
        wanted = text.bytes.size();
        file.read(position + text.bytes.size(), wanted, text.bytes);
    }
    const Head& head = text.head;
    uint64_t endobjPosition; // absolute position of the "e" of "endobj"
    if (head.endobjBegin != NotFound) {
        endobjPosition = position + head.endobjBegin;
    } else if (head.streamEnd != NotFound) {
        if (text.size() < head.streamEnd + 2) {
            file.read(position + text.size(), head.streamEnd + 2 - text.size(), text.bytes);
        }
        size_t dataStart = streamDataStart(text.data(), text.size(), head.streamEnd);
        int64_t length = -1;
        if (head.lengthKind == LengthKind::Direct) {
            length = head.length;
        } else if (head.lengthKind == LengthKind::Indirect) {
            PdfObject value;
            xref->fetch(head.lengthNumber, head.lengthGeneration, value);
            if (value.kind == PdfObjectKind::Integer && value.value.integer >= 0) {
                length = value.value.integer;
            }
        }
        endobjPosition = InputFile::NotFound;
        if (length >= 0 && static_cast<uint64_t>(dataStart + length) <= available) {
            // Look past the data without reading it: the data may not be needed.
            uint64_t dataEnd = position + dataStart + static_cast<uint64_t>(length);
            std::string probe;
            file.read(dataEnd, EndstreamSlack, probe);
            size_t pos = 0;
            while (pos < probe.size() && isWhiteSpace(static_cast<uint8_t>(probe[pos]))) {
                ++pos;
            }
            static const char endstream[] = "endstream";
            if (probe.compare(pos, sizeof endstream - 1, endstream) == 0) {
                uint64_t found = file.find(dataEnd + pos + sizeof endstream - 1, "endobj", limit);
                if (found != InputFile::NotFound) {
                    endobjPosition = found - 5;
                }
            }
        }
        if (endobjPosition == InputFile::NotFound) {
            uint64_t found = file.find(position + dataStart, "endobj", limit);
            if (found == InputFile::NotFound) {
                return false;
            }
            endobjPosition = found - 5;
        }
    } else {
        return false;
    }
    // The text ends with "endobj" and the one byte after it (its end of line).
    uint64_t end = std::min<uint64_t>(endobjPosition + 7, file.size());
    size_t total = static_cast<size_t>(end - position);
    if (mayStopAtHead && head.references.empty() && head.streamEnd != NotFound &&
        total > text.header.objEnd) {
        // A stream without references can only repeat a written object of
        // the same body length; with none of that length its data is not needed.
        uint64_t bodyLength = total - std::min<uint64_t>(text.header.objEnd + 1, total);
        if (writtenBodyLengths.count(bodyLengthKey(bodyLength, text.header.generation)) == 0) {
            text.bytes.resize(std::min(text.bytes.size(), head.streamEnd));
            text.bodySkipped = true;
            return true;
        }
    }
    if (text.size() < total) {
        file.read(position + text.size(), total - text.size(), text.bytes);
    }
    text.bytes.resize(std::min(total, text.bytes.size()));
    if (head.endobjBegin == NotFound) {
        // The scan stopped at "stream"; the rest of the text is stream data.
        text.head.endobjBegin = static_cast<size_t>(endobjPosition - position);
    }
    return true;
}

bool PdfMerger::readObjectText(InputFile& file, int32_t n, XrefTable* xref,
                               const std::vector<XrefEntry>& entries, ObjectText& text,
                               bool mayStopAtHead)
{
    if (text.bytes.capacity() > KeptCapacity) {
        std::string().swap(text.bytes);
    }
    text.bytes.clear();
    text.header = Header();
    text.head.clear();
    text.bodySkipped = false;
    if (n <= 0 || static_cast<size_t>(n) >= entries.size()) {
        return false;
    }
    const XrefEntry& entry = entries[n];
    try {
        if (entry.kind == XrefEntryKind::Compressed) {
            text.bytes = std::to_string(n);
            text.header.number = n;
            text.header.generation = 0;
            text.header.numberBegin = 0;
            text.header.numberEnd = text.bytes.size();
            text.bytes += " 0 obj\r";
            text.header.objEnd = text.bytes.size() - 1;
            if (!xref->compressedObjectText(n, text.bytes)) {
                text.bytes.clear();
                return false;
            }
            text.bytes += " endobj\r";
            scanHead(text.data(), text.size(), text.header.objEnd, text.head, true);
            return true;
        }
        if (entry.kind != XrefEntryKind::InUse || entry.offset < 0) {
            return false;
        }
        uint64_t position = static_cast<uint64_t>(xref->headerOffset) +
                            static_cast<uint64_t>(static_cast<uint32_t>(entry.offset));
        // An object cannot run into the next one: a text that finds no end
        // before it has none (and searching on would cost the rest of the
        // file for every such object).
        uint64_t limit = std::min<uint64_t>(
            static_cast<uint64_t>(xref->objectEnd(static_cast<int64_t>(position))), file.size());
        if (readInUseText(file, n, xref, position, limit, text, mayStopAtHead)) {
            return true;
        }
    } catch (const CPdfException&) {
    } catch (const std::bad_alloc&) {
    }
    text.bytes.clear();
    return false;
}

int32_t PdfMerger::shiftSecondNumber(int32_t m) const
{
    // A reference outside the second input's table names no object. A
    // negative number shifted, or a large one wrapped round past the largest
    // object number, could name one of the first input's objects; such a
    // number becomes the largest object number instead, which names none.
    int64_t shifted = int64_t(m) + numberShift;
    return m < 0 || shifted > INT32_MAX ? INT32_MAX : static_cast<int32_t>(shifted);
}

int32_t PdfMerger::mapSecondNumber(int32_t m) const
{
    if (m < 0 || m >= count2) {
        return shiftSecondNumber(m);
    }
    const ObjectReplacement& replacement = replacements[m];
    if (replacement.target == m && replacement.replaced == 0) {
        return m + numberShift;
    }
    return replacement.target;
}

bool PdfMerger::isObjectStream(const ObjectText& text)
{
    findInText(text.data(), 0, 0, "ObjStm"); // counts toward the progress dots
    if (text.head.streamBegin == NotFound || text.head.firstDictOpen == NotFound) {
        return false;
    }
    DictionaryEntry type;
    if (!findEntry(text.data(), text.head.streamBegin, text.head.firstDictOpen, "/Type", type)) {
        return false;
    }
    return type.valueKind == TokenKind::Name &&
           text.bytes.compare(type.valueBegin, type.valueEnd - type.valueBegin, "/ObjStm") == 0;
}

void PdfMerger::placeEntry(int32_t number, const ObjectText& text)
{
    OutputEntry& entry = outputEntries[number];
    entry.offset = outputFile.position();
    entry.inUse = 1;
    entry.generation = text.header.generation;
}

void PdfMerger::copyRenumbered(const ObjectText& text, int32_t n)
{
    const char* bytes = text.bytes.data();
    OutputEntry& entry = outputEntries[n + numberShift];
    entry.offset = outputFile.position();
    entry.generation = text.header.generation;
    outputFile.write(bytes, text.header.numberBegin);
    outputFile.writeNumber(static_cast<int64_t>(text.header.number) + numberShift);
    size_t cursor = text.header.numberEnd;

    // The second page tree root becomes a child of the first: it gets /Parent.
    size_t parentAt = NotFound;
    if (n == secondPagesRoot && text.head.firstDictOpen != NotFound) {
        parentAt = text.head.firstDictOpen + 2;
    }
    auto insertParent = [&]() {
        outputFile.write(bytes + cursor, parentAt - cursor);
        cursor = parentAt;
        outputFile.writeText("\r/Parent ");
        outputFile.writeNumber(firstPagesRoot);
        outputFile.writeText(" ");
        outputFile.writeNumber(entryGeneration(*firstEntries, firstPagesRoot));
        outputFile.writeText(" R");
        parentAt = NotFound;
    };
    for (const Reference& reference : text.head.references) {
        if (parentAt != NotFound && parentAt <= reference.numberBegin) {
            insertParent();
        }
        outputFile.write(bytes + cursor, reference.numberBegin - cursor);
        outputFile.writeNumber(mapSecondNumber(reference.number));
        cursor = reference.numberEnd;
    }
    if (parentAt != NotFound) {
        insertParent();
    }
    outputFile.write(bytes + cursor, text.size() - cursor);
}
