// XrefTable: loading the cross-reference along the Prev chain, checking the
// newest trailer, and handing out objects by number. The sections themselves
// are read in XrefTable_sections.cpp, the members of object streams in
// XrefTable_objectStreams.cpp, where objects start and end in
// XrefTable_objectStarts.cpp.
#include "XrefTable.h"

#include "CPdfException.h"
#include "DocumentDecryption.h"
#include "FileWindowStream.h"
#include "FormatMessage.h"
#include "InputSource.h"
#include "NumbersInProgress.h"
#include "ObjectStreamBytes.h"
#include "PdfMessages.h"
#include "PdfParser.h"
#include "PdfStream.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace {

// Bytes of the file per cross-reference entry a table may reach. Every
// object takes bytes of the file, even in a compressed object stream (its
// number and offset in the stream's header, its value, its entry in a
// cross-reference stream): real files take twenty or more per object. A table
// may reach one entry per four bytes, which leaves room for dense object
// streams, whatever Size, Index or a subsection claims; a larger claim would
// only make the reader and the merge hold memory for numbers that name
// nothing. Sparse numbers (left by edits, which free objects and number new
// ones past them) are no such claim, and a small file may have them too: any
// file may reach the table that a 1 MiB file may, a quarter million entries,
// whose memory (a few megabytes) every input may cost.
constexpr int64_t kFileBytesPerEntry = 4;
constexpr int64_t kMinTableSize = int64_t(1) << 18;

} // namespace

void XrefTable::attach(FileWindowStream* documentWindow)
{
    document = documentWindow;
    headerOffset = static_cast<int64_t>(document->windowStart());
    fileLength = document->source().size();
    maxTableSize = std::max(int64_t(fileLength) / kFileBytesPerEntry, kMinTableSize);
    maxTableSize = std::min<int64_t>(maxTableSize, INT32_MAX);
}

void XrefTable::load(FileWindowStream* documentWindow, const std::string& password)
{
    attach(documentWindow);

    // A Prev that leads back to a section already read would repeat the
    // chain forever; the chain ends there, and the table is damaged.
    std::set<int64_t> sectionsRead;
    int64_t offset = findStartXref();
    newestOffset = offset;
    for (;;) {
        sectionsRead.insert(offset);
        int64_t prevOffset = 0;
        if (!readSection(offset, prevOffset)) {
            break;
        }
        if (sectionsRead.count(prevOffset) != 0) {
            prevChainLoops = true;
            break;
        }
        offset = prevOffset;
    }
    finishTrailer(password);
}

void XrefTable::finishTrailer(const std::string& password)
{
    PdfDictionary& dictionary = *trailer.value.dictionary;
    PdfObject root;
    dictionary.lookupRaw("Root", root);
    if (root.kind != PdfObjectKind::Reference) {
        throw CPdfException(PdfMessages::FileDamaged);
    }
    rootNum = root.value.reference.num;
    rootGen = root.value.reference.gen;

    PdfObject info;
    dictionary.lookupRaw("Info", info);
    if (info.kind == PdfObjectKind::Reference) {
        infoNum = info.value.reference.num;
        infoGen = info.value.reference.gen;
    }

    if (!documentDecryption) {
        openDecryption(password);
    }

    dictionary.resolver = this;
}

void XrefTable::adoptWritten(FileWindowStream* documentWindow)
{
    document = documentWindow;
    headerOffset = 0;
    fileLength = document->source().size();
    maxTableSize = INT32_MAX;
    trailer.setNull();
}

void XrefTable::setWrittenEntry(int32_t num, int64_t offset, int32_t gen, bool inUse)
{
    if (size_t(num) >= entryTable.size()) {
        entryTable.resize(size_t(num) + 1);
    }
    entryTable[num] = XrefEntry{offset, gen, inUse ? XrefEntryKind::InUse : XrefEntryKind::Free};
    // The new start comes after every start gathered, so the order holds.
    if (inUse && objectStartsGathered && offset >= 0) {
        objectStarts.push_back({headerOffset + offset, num, StartState::Unknown});
    }
}

void XrefTable::setWrittenMember(int32_t num, int32_t stream, uint32_t index)
{
    if (size_t(num) >= entryTable.size()) {
        entryTable.resize(size_t(num) + 1);
    }
    entryTable[num] = XrefEntry{stream, static_cast<int32_t>(index), XrefEntryKind::Compressed};
}

bool XrefTable::reserveNumbers(int64_t size)
{
    if (size < 0 || size > maxTableSize) {
        return false;
    }
    growTable(size);
    return true;
}

void XrefTable::writtenUpTo(uint64_t length)
{
    fileLength = length;
    probeBlockStart = -1;
}

std::string XrefTable::findDamage()
{
    if (prevChainLoops) {
        return PdfMessages::PrevChainLoops;
    }
    if (!objectStartsGathered) {
        gatherObjectStarts();
    }
    for (size_t i = 0; i < objectStarts.size(); ++i) {
        if (!startHoldsUp(i)) {
            return formatMessage(PdfMessages::EntryMisplaced, objectStarts[i].number);
        }
    }
    return damageOutsideObjects();
}

std::string XrefTable::damageOutsideObjects()
{
    // gatherObjectStarts leaves out the offsets outside the file.
    for (size_t n = 1; n < entryTable.size(); ++n) {
        const XrefEntry& entry = entryTable[n];
        int64_t position = headerOffset + entry.offset;
        if (entry.kind == XrefEntryKind::InUse && entry.offset != 0 &&
            (entry.offset < 0 || position >= int64_t(fileLength))) {
            return formatMessage(PdfMessages::EntryMisplaced, static_cast<int32_t>(n));
        }
    }
    if (!catalogHoldsUp(rootNum, rootGen, true)) {
        return PdfMessages::CatalogUnreadable;
    }
    return std::string();
}

std::string XrefTable::findDamageOf(const std::vector<int32_t>& numbers)
{
    if (prevChainLoops) {
        return PdfMessages::PrevChainLoops;
    }
    if (!objectStartsGathered) {
        gatherObjectStarts();
    }
    for (int32_t n : numbers) {
        if (n <= 0 || size_t(n) >= entryTable.size() ||
            entryTable[n].kind != XrefEntryKind::InUse) {
            continue;
        }
        int64_t position = headerOffset + entryTable[n].offset;
        auto at = std::lower_bound(
            objectStarts.begin(), objectStarts.end(), position,
            [](const ObjectStart& start, int64_t p) { return start.position < p; });
        for (; at != objectStarts.end() && at->position == position; ++at) {
            if (at->number == n && !startHoldsUp(static_cast<size_t>(at - objectStarts.begin()))) {
                return formatMessage(PdfMessages::EntryMisplaced, n);
            }
        }
    }
    return damageOutsideObjects();
}

// An entry that gives the offset of another object's header is a writer's
// slip over a number nothing uses (some hybrid files list their
// cross-reference stream so), not a table gone wrong.
bool XrefTable::startHoldsUp(size_t i)
{
    if (objectStarts[i].position == headerOffset || isObjectStart(i)) {
        return true;
    }
    int64_t position = objectStarts[i].position;
    for (size_t k = i; k > 0 && objectStarts[k - 1].position == position; --k) {
        if (isObjectStart(k - 1)) {
            return true;
        }
    }
    for (size_t k = i + 1; k < objectStarts.size() && objectStarts[k].position == position; ++k) {
        if (isObjectStart(k)) {
            return true;
        }
    }
    return false;
}

bool XrefTable::catalogHoldsUp(int32_t num, int32_t gen, bool pagesNeeded)
{
    PdfObject catalog;
    fetch(num, gen, catalog);
    if (catalog.kind != PdfObjectKind::Dictionary) {
        return false;
    }
    if (!pagesNeeded) {
        return true;
    }
    PdfObject pagesReference;
    catalog.value.dictionary->lookupRaw("Pages", pagesReference);
    if (pagesReference.kind != PdfObjectKind::Reference) {
        return false;
    }
    PdfObject pages;
    fetch(pagesReference.value.reference.num, pagesReference.value.reference.gen, pages);
    return pages.kind == PdfObjectKind::Dictionary;
}

void XrefTable::fetch(int32_t num, int32_t gen, PdfObject& out)
{
    if (num < 0 || size_t(num) >= entryTable.size() || fetchesInProgress.size() >= kMaxFetchDepth ||
        contains(fetchesInProgress, num)) {
        out.setNull();
        return;
    }
    const XrefEntry entry = entryTable[size_t(num)];
    InProgress fetching(fetchesInProgress, num);

    if (entry.kind == XrefEntryKind::InUse) {
        if (gen != entry.generation || gen > kLargestGeneration) {
            out.setNull();
            return;
        }
        PdfParser parser(this, openObjectWindow(entry.offset));
        PdfObject number;
        PdfObject generation;
        PdfObject keyword;
        parser.getObject(number);
        parser.getObject(generation);
        parser.getObject(keyword);
        if (number.kind != PdfObjectKind::Integer || number.value.integer != num ||
            generation.kind != PdfObjectKind::Integer || generation.value.integer != gen ||
            !PdfObject::isKeyword(keyword, "obj")) {
            out.setNull();
            return;
        }
        readObjectValue(parser, num, gen, out);
        return;
    }

    if (entry.kind == XrefEntryKind::Compressed && gen == 0) {
        fetchCompressed(num, entry, out);
        return;
    }

    out.setNull();
}

uint64_t XrefTable::memberSource(int32_t num)
{
    if (num < 0 || size_t(num) >= entryTable.size() ||
        entryTable[size_t(num)].kind != XrefEntryKind::Compressed) {
        return 0;
    }
    // The stream is the one used last already: finding it changes no order.
    std::shared_ptr<const ObjectStreamBytes> kept =
        decodedStreams.find(static_cast<int32_t>(entryTable[size_t(num)].offset));
    return kept ? kept->decoding : 0;
}

bool XrefTable::fetchRepeats(int32_t num, int32_t gen, uint64_t source)
{
    if (num < 0 || size_t(num) >= entryTable.size() || fetchesInProgress.size() >= kMaxFetchDepth ||
        contains(fetchesInProgress, num)) {
        return false;
    }
    const XrefEntry entry = entryTable[size_t(num)];
    if (entry.kind == XrefEntryKind::InUse) {
        // The file's bytes stay as they were while the table does.
        return source == 0 && gen == entry.generation && gen <= kLargestGeneration;
    }
    if (entry.kind != XrefEntryKind::Compressed || gen != 0 || source == 0) {
        return false;
    }
    // As fetchCompressed does with a stream still kept: the same decoding
    // gives the same member, whose parse counts.
    std::shared_ptr<const ObjectStreamBytes> kept =
        decodedStreams.find(static_cast<int32_t>(entry.offset));
    int64_t start = 0;
    int64_t end = 0;
    return kept && kept->decoding == source && kept->memberSlice(entry.generation, num, start, end) &&
           chargeObjectStreamParse(static_cast<size_t>(end - start));
}

void XrefTable::fetchCompressed(int32_t num, const XrefEntry& entry, PdfObject& out)
{
    // A fetch ahead that would decode another stream changes what the cache
    // holds before its time: the stream is left to its own use.
    if (fetchingAhead) {
        aheadMetMember = true;
        out.setNull();
        return;
    }
    bool decodedNow = false;
    std::shared_ptr<const ObjectStreamBytes> decoded = loadObjectStream(static_cast<int32_t>(entry.offset), decodedNow);
    int64_t start = 0;
    int64_t end = 0;
    // A stream decoded for this fetch has been counted whole; a member of one
    // decoded earlier counts the bytes parsed again.
    if (!decoded || !decoded->memberSlice(entry.generation, num, start, end) ||
        (!decodedNow && !chargeObjectStreamParse(static_cast<size_t>(end - start)))) {
        out.setNull();
        return;
    }
    PdfParser parser(this, decoded->openSlice(start, end));
    parser.getObject(out);
}

void XrefTable::fetchLength(int32_t num, int32_t gen, PdfObject& out)
{
    size_t outer = lengthFetchDepth;
    lengthFetchDepth = fetchesInProgress.size() + 1;
    try {
        fetch(num, gen, out);
    } catch (...) {
        lengthFetchDepth = outer;
        throw;
    }
    lengthFetchDepth = outer;
}

bool XrefTable::fetchingLengthValue() const
{
    return lengthFetchDepth != 0 && lengthFetchDepth == fetchesInProgress.size();
}

FileWindowStream* XrefTable::openObjectWindow(int64_t offset)
{
    int64_t position = int64_t(headerOffset) + offset;
    if (position < 0 || position >= int64_t(fileLength)) {
        return openWindowAt(offset);
    }
    int64_t end = objectEnd(position);
    if (end >= int64_t(fileLength)) {
        return openWindowAt(offset);
    }
    return openExactWindow(position, end - position);
}

FileWindowStream* XrefTable::openExactWindow(int64_t position, int64_t length)
{
    PdfObject noDictionary;
    noDictionary.setNull();
    return document->openWindow(static_cast<uint64_t>(position), static_cast<uint64_t>(length),
                                noDictionary, WindowEnd::Exact);
}
