// XrefTable: a table rebuilt from the file itself, for a file whose
// cross-reference data cannot be read or does not hold up. One scan of the
// whole file (XrefRepairScan) finds the object headers; the table places
// them, then the members of the object streams it found, and takes its
// trailer from the file's newest trailer that names a usable catalog.
//
// Format notes:
// - The last definition of a number in the file wins, as in an update: an
//   object defined both plainly and in an object stream takes whichever
//   comes later in the file.
// - An object stream cannot hold another object stream, nor itself: such a
//   member is passed by, so no stream is decoded on behalf of another.
// - Trailers are tried newest first, the dictionaries after "trailer" and
//   those of cross-reference streams alike; a file without a usable one is
//   given the catalog found by its /Type. Only the newest few candidates are
//   tried, so a file of many bogus trailers costs no more than a few fetches.
// - An encrypted file's decryption is opened from the newest trailer that
//   names one, before the object streams are decoded, which need it.
#include "XrefTable.h"

#include "CPdfException.h"
#include "FileWindowStream.h"
#include "ObjectStreamBytes.h"
#include "PdfMessages.h"
#include "PdfParser.h"
#include "PdfStream.h"
#include "XrefRepairScan.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// Trailer dictionaries and catalogs tried, newest first.
constexpr size_t kMaxTrailerCandidates = 32;
constexpr size_t kMaxCatalogCandidates = 32;

constexpr char kCatalogName[] = "/Catalog";

bool holdsCatalogName(const uint8_t* bytes, int32_t length)
{
    const uint8_t* name = reinterpret_cast<const uint8_t*>(kCatalogName);
    const uint8_t* end = bytes + length;
    return std::search(bytes, end, name, name + sizeof kCatalogName - 1) != end;
}

bool namesRoot(const PdfObject& dictionary)
{
    if (dictionary.kind != PdfObjectKind::Dictionary) {
        return false;
    }
    PdfObject root;
    dictionary.value.dictionary->lookupRaw("Root", root);
    return root.kind == PdfObjectKind::Reference;
}

void rootOf(const PdfObject& dictionary, int32_t& num, int32_t& gen)
{
    PdfObject root;
    dictionary.value.dictionary->lookupRaw("Root", root);
    num = root.value.reference.num;
    gen = root.value.reference.gen;
}

} // namespace

void XrefTable::loadRepaired(FileWindowStream* documentWindow, const std::string& password)
{
    attach(documentWindow);
    XrefRepairScan scan = scanForObjects(document->source(), static_cast<uint64_t>(headerOffset));
    std::vector<int64_t> definedAt;
    placeScannedObjects(scan, definedAt);

    std::vector<PdfObject> candidates;
    readTrailerCandidates(scan, candidates);
    for (const PdfObject& candidate : candidates) {
        PdfObject encrypt;
        candidate.value.dictionary->lookupRaw("Encrypt", encrypt);
        if (encrypt.kind != PdfObjectKind::Null && encrypt.kind != PdfObjectKind::None) {
            trailer.copyFrom(candidate);
            openDecryption(password);
            break;
        }
    }

    std::vector<int32_t> catalogMembers;
    placeObjectStreamMembers(scan, definedAt, catalogMembers);
    if (!chooseRepairedTrailer(candidates, scan, catalogMembers)) {
        throw CPdfException(PdfMessages::FileDamaged);
    }
    finishTrailer(password);
}

void XrefTable::placeScannedObjects(const XrefRepairScan& scan, std::vector<int64_t>& definedAt)
{
    growTable(1);
    for (const ScannedObject& object : scan.objects) {
        if (object.number <= 0 || object.number >= maxTableSize) {
            continue;
        }
        growTable(int64_t(object.number) + 1);
        XrefEntry& entry = entryTable[size_t(object.number)];
        entry.kind = XrefEntryKind::InUse;
        entry.offset = object.position - headerOffset;
        entry.generation = object.generation;
    }
    definedAt.assign(entryTable.size(), -1);
    for (size_t n = 1; n < entryTable.size(); ++n) {
        if (entryTable[n].kind == XrefEntryKind::InUse) {
            definedAt[n] = headerOffset + entryTable[n].offset;
        }
    }
}

void XrefTable::placeObjectStreamMembers(const XrefRepairScan& scan, std::vector<int64_t>& definedAt,
                                         std::vector<int32_t>& catalogMembers)
{
    std::vector<bool> isObjectStream(entryTable.size(), false);
    for (const ScannedObject& object : scan.objects) {
        if ((object.marks & MarkObjectStream) != 0 && size_t(object.number) < definedAt.size() &&
            definedAt[size_t(object.number)] == object.position) {
            isObjectStream[size_t(object.number)] = true;
        }
    }
    for (const ScannedObject& object : scan.objects) {
        if (size_t(object.number) >= isObjectStream.size() || !isObjectStream[size_t(object.number)] ||
            definedAt[size_t(object.number)] != object.position) {
            continue;
        }
        std::shared_ptr<const ObjectStreamBytes> decoded;
        try {
            decoded = objectStreamBytes(object.number);
        } catch (const CPdfException&) {
            // A stream that cannot be decoded gives no members.
        }
        if (!decoded) {
            continue;
        }
        for (int32_t index = 0; index < decoded->count; ++index) {
            int32_t member = decoded->objectNumbers[size_t(index)];
            if (member <= 0 || size_t(member) >= entryTable.size() || isObjectStream[size_t(member)] ||
                definedAt[size_t(member)] > object.position) {
                continue;
            }
            XrefEntry& entry = entryTable[size_t(member)];
            entry.kind = XrefEntryKind::Compressed;
            entry.offset = object.number;
            entry.generation = index;
            definedAt[size_t(member)] = object.position;
            int32_t length = 0;
            const uint8_t* bytes = decoded->bytesAt(index, member, length);
            if (bytes != nullptr && length > 0 && holdsCatalogName(bytes, length)) {
                catalogMembers.push_back(member);
            }
        }
    }
}

void XrefTable::readTrailerCandidates(const XrefRepairScan& scan, std::vector<PdfObject>& candidates)
{
    // Newest first: walk both lists back from the end of the file.
    auto object = scan.objects.rbegin();
    auto trailerPosition = scan.trailers.rbegin();
    while (candidates.size() < kMaxTrailerCandidates &&
           (object != scan.objects.rend() || trailerPosition != scan.trailers.rend())) {
        PdfObject dictionary;
        if (trailerPosition != scan.trailers.rend() &&
            (object == scan.objects.rend() || *trailerPosition > object->position)) {
            // The dictionary lies before the next object's header.
            int64_t position = *trailerPosition++;
            auto next = std::upper_bound(
                scan.objects.begin(), scan.objects.end(), position,
                [](int64_t p, const ScannedObject& o) { return p < o.position; });
            int64_t end = next != scan.objects.end() ? next->position : int64_t(fileLength);
            try {
                PdfParser parser(nullptr, openExactWindow(position, end - position));
                parser.getObject(dictionary);
            } catch (const CPdfException&) {
                continue;
            }
        } else {
            const ScannedObject& found = *object++;
            if ((found.marks & MarkXrefStream) == 0 || size_t(found.number) >= entryTable.size() ||
                headerOffset + entryTable[size_t(found.number)].offset != found.position) {
                continue;
            }
            PdfObject stream;
            try {
                fetch(found.number, found.generation, stream);
            } catch (const CPdfException&) {
                continue;
            }
            if (stream.kind != PdfObjectKind::Stream || stream.value.stream->dictionary() == nullptr) {
                continue;
            }
            dictionary.setDictionary(stream.value.stream->dictionary());
        }
        if (namesRoot(dictionary)) {
            candidates.emplace_back();
            candidates.back().copyFrom(dictionary);
        }
    }
}

bool XrefTable::chooseRepairedTrailer(const std::vector<PdfObject>& candidates,
                                      const XrefRepairScan& scan,
                                      const std::vector<int32_t>& catalogMembers)
{
    // A catalog with a page tree first; one without rather than none.
    for (bool pagesNeeded : {true, false}) {
        for (const PdfObject& candidate : candidates) {
            int32_t num = 0;
            int32_t gen = 0;
            rootOf(candidate, num, gen);
            if (catalogHoldsUp(num, gen, pagesNeeded)) {
                trailer.copyFrom(candidate);
                return true;
            }
        }
    }

    // No trailer names one: the newest object that says it is a catalog.
    std::vector<int32_t> catalogs;
    for (auto object = scan.objects.rbegin(); object != scan.objects.rend(); ++object) {
        if ((object->marks & MarkCatalog) != 0 && size_t(object->number) < entryTable.size() &&
            headerOffset + entryTable[size_t(object->number)].offset == object->position) {
            catalogs.push_back(object->number);
        }
    }
    catalogs.insert(catalogs.end(), catalogMembers.rbegin(), catalogMembers.rend());
    if (catalogs.size() > kMaxCatalogCandidates) {
        catalogs.resize(kMaxCatalogCandidates);
    }
    for (int32_t num : catalogs) {
        const XrefEntry& entry = entryTable[size_t(num)];
        int32_t gen = entry.kind == XrefEntryKind::InUse ? entry.generation : 0;
        PdfObject catalog;
        fetch(num, gen, catalog);
        PdfObject type;
        if (catalog.kind == PdfObjectKind::Dictionary) {
            catalog.value.dictionary->lookupRaw("Type", type);
        }
        if (type.kind != PdfObjectKind::Name || type.text() != "Catalog" ||
            !catalogHoldsUp(num, gen, true)) {
            continue;
        }
        PdfObject root;
        root.setReference(num, gen);
        trailer.setNewDictionary(nullptr);
        trailer.value.dictionary->add("Root", root);
        if (!candidates.empty()) {
            // Keep what else the newest trailer says (Info, Encrypt, ID).
            for (const char* key : {"Info", "Encrypt", "ID"}) {
                PdfObject value;
                candidates.front().value.dictionary->lookupRaw(key, value);
                if (value.kind != PdfObjectKind::None && value.kind != PdfObjectKind::Null) {
                    trailer.value.dictionary->add(key, value);
                }
            }
        }
        return true;
    }
    return false;
}
