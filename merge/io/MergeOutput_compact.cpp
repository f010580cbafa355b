// MergeOutput: the compact output. Each object placed is held until the
// next one is placed (or a list's join or the output ends); an object of
// generation 0 that is no stream then becomes a member of the object stream
// being filled, and any other is written to the file. The members' entries
// name their stream; the cross-reference stream at the end lists them all.
#include "io/MergeOutput.h"

#include "io/XrefStreamWriter.h"
#include "text/ObjectTextScanner.h"

#include <algorithm>

using namespace ObjectTextScanner;

namespace {
// An object stream is written once it holds this many members or bytes of
// values: a reader decodes a whole stream to get at one member, and beyond
// some tens of KiB larger streams compress hardly better.
constexpr size_t MembersPerStream = 1000;
constexpr size_t ValueBytesPerStream = 512 * 1024;
// The generation of the free entry 0.
constexpr uint32_t FreeListHead = 65535;
} // namespace

void MergeOutput::holdObject(int32_t n)
{
    heldNumber = n;
    held.clear();
}

void MergeOutput::endHeldObject()
{
    if (heldNumber == 0) {
        return;
    }
    if (updating) {
        writeHeldObjectHidden();
        return;
    }
    const uint8_t* text = reinterpret_cast<const uint8_t*>(held.data());
    Header header;
    Head head;
    bool plain = entries[heldNumber].generation != 0 ||
                 !readHeader(text, held.size(), header, true) || header.generation != 0;
    if (!plain) {
        // A member is a value: a text with none (only a comment, say) stays plain.
        scanHead(text, held.size(), header.objEnd, head, true);
        size_t pos = header.objEnd;
        Token value;
        plain = head.streamBegin != NotFound || head.endobjBegin == NotFound ||
                !nextToken(text, head.endobjBegin, pos, value, true);
    }
    if (plain) {
        writeHeldObjectOut();
        return;
    }
    if (objectStreamNumber == 0) {
        objectStreamNumber = addObjects(1);
    }
    uint32_t index =
        objectStream.add(heldNumber, held.data() + header.objEnd, head.endobjBegin - header.objEnd);
    setStreamPlace(heldNumber, ObjectStreamPlace{objectStreamNumber, index});
    heldNumber = 0;
    held.clear();
    if (objectStream.memberCount() >= MembersPerStream ||
        objectStream.valueBytes() >= ValueBytesPerStream) {
        writeObjectStream();
    }
}

void MergeOutput::writeHeldObjectOut()
{
    if (updating) {
        writeHeldObjectHidden();
        return;
    }
    int32_t n = heldNumber;
    heldNumber = 0;
    entries[n].offset = entryOffset();
    file.write(held);
    held.clear();
}

void MergeOutput::writeObjectStream()
{
    if (objectStream.empty()) {
        return;
    }
    int32_t n = objectStreamNumber;
    objectStreamNumber = 0;
    OutputEntry& entry = entries[n];
    entry.offset = entryOffset();
    entry.inUse = true;
    entry.generation = 0;
    file.write(objectStream.finish(n));
}

void MergeOutput::setStreamPlace(int32_t n, ObjectStreamPlace place)
{
    if (static_cast<size_t>(n) >= places.size()) {
        if (place.stream == 0) {
            return;
        }
        places.resize(entries.size());
    }
    places[n] = place;
}

void MergeOutput::dropHeldObjects()
{
    heldNumber = 0;
    held.clear();
    objectStream.clear();
    objectStreamNumber = 0;
}

// Format notes: the cross-reference stream is an object of its own, listed
// in itself; its dictionary is the trailer. Entry 0 heads the free list.
XrefStreamTrailer MergeOutput::trailerNaming(int32_t root, int32_t rootGeneration, int32_t info,
                                             int32_t infoGeneration) const
{
    XrefStreamTrailer trailer;
    trailer.size = static_cast<int64_t>(entries.size());
    trailer.root = root;
    trailer.rootGeneration = rootGeneration;
    trailer.info = info;
    trailer.infoGeneration = infoGeneration;
    return trailer;
}

void MergeOutput::finishCompact(int32_t root, int32_t rootGeneration, int32_t info,
                                int32_t infoGeneration)
{
    writeObjectStream();
    int32_t self = addObjects(1);
    uint64_t xrefOffset = file.position();
    entries[self].offset = xrefOffset;
    entries[self].inUse = true;
    entries[self].generation = 0;

    uint64_t largestSecond = std::max<uint64_t>(xrefOffset, entries.size());
    uint32_t largestThird = FreeListHead;
    for (size_t n = 0; n < entries.size(); ++n) {
        const OutputEntry& entry = entries[static_cast<int32_t>(n)];
        if (entry.inUse) {
            ObjectStreamPlace place = streamPlace(static_cast<int32_t>(n));
            largestThird = std::max(
                largestThird,
                place.stream != 0 ? place.index : static_cast<uint32_t>(entry.generation));
        }
    }
    XrefStreamWriter xref(largestSecond, largestThird, CompactFlateLevel);
    xref.add(0, XrefStreamEntry::free(FreeListHead));
    for (size_t n = 1; n < entries.size(); ++n) {
        int32_t number = static_cast<int32_t>(n);
        const OutputEntry& entry = entries[number];
        ObjectStreamPlace place = streamPlace(number);
        if (!entry.inUse || entry.offset == OutputEntry::NotPlaced) {
            xref.add(number, XrefStreamEntry::free(0));
        } else if (place.stream != 0) {
            xref.add(number, XrefStreamEntry::compressed(place.stream, place.index));
        } else {
            xref.add(number,
                     XrefStreamEntry::inUse(entry.offset, static_cast<uint32_t>(entry.generation)));
        }
    }
    XrefStreamTrailer trailer = trailerNaming(root, rootGeneration, info, infoGeneration);
    file.write(xref.finish(self, trailer));
    file.write(XrefStreamWriter::startXref(xrefOffset));
}
