// MergeInput: opening one input and finding the parts of its document that
// the join edits. Values come from the reader; the edits themselves are made
// in the raw text as the objects are written.
#include "io/MergeInput.h"

#include "CPdfException.h"
#include "DocumentDecryption.h"
#include "FormatMessage.h"
#include "ObjectStreamBytes.h"
#include "PdfMessages.h"
#include "TaskPool.h"
#include "TokenSyntax.h"
#include "messages/MergeMessages.h"

#include <algorithm>
#include <cstring>

namespace {
// Threads that decode object streams ahead of a sweep: beyond a few, the
// one thread that uses the streams is what the sweep waits for.
constexpr size_t MostDecodingThreads = 3;
} // namespace

void MergeInput::open(const std::string& path, const std::string& password)
{
    close();
    filePath = path;
    try {
        reader.open(path.c_str(), password);
    } catch (const CPdfException& error) {
        // The reader's own text names no file; a join has two and more.
        if (std::strcmp(error.message(), PdfMessages::FileDamaged) == 0) {
            throw CPdfException(formatMessage(MergeMessages::FileDamaged, path.c_str()));
        }
        throw;
    }
    table = reader.xref;
    const DocumentDecryption* decryption = table->decryption();
    if (decryption != nullptr && !decryption->permitsAssembly()) {
        throw CPdfException(formatMessage(MergeMessages::AssemblyNotPermitted, path.c_str()));
    }
}

void MergeInput::openAsItStands(const std::string& path, const std::string& password)
{
    close();
    filePath = path;
    reader.open(path.c_str(), password, XrefRecovery::Refuse);
    table = reader.xref;
}

int64_t MergeInput::trailerSize() const
{
    PdfObject size;
    if (table->trailer.kind == PdfObjectKind::Dictionary) {
        table->trailer.value.dictionary->lookupRaw("Size", size);
    }
    return size.kind == PdfObjectKind::Integer ? size.value.integer : -1;
}

bool MergeInput::firstIdentifier(std::string& bytes) const
{
    PdfObject id;
    if (table->trailer.kind == PdfObjectKind::Dictionary) {
        table->trailer.value.dictionary->lookupRaw("ID", id);
    }
    if (id.kind != PdfObjectKind::Array || id.value.array->size() < 1) {
        return false;
    }
    const PdfObject& first = id.value.array->at(0);
    if (first.kind != PdfObjectKind::String) {
        return false;
    }
    bytes = first.text();
    return true;
}

int32_t MergeInput::compressedLength(int32_t n)
{
    int32_t length = -1;
    try {
        if (table->compressedObjectBytes(n, 0, length) == nullptr) {
            return -1;
        }
    } catch (const CPdfException&) {
        return -1;
    }
    return length;
}

void MergeInput::openWritten(const std::string& path, int32_t root, int32_t rootGeneration,
                             int32_t info, int32_t infoGeneration)
{
    close();
    filePath = path;
    reader.openWritten(path.c_str());
    table = reader.xref;
    table->rootNum = root;
    table->rootGen = rootGeneration;
    table->infoNum = info;
    table->infoGen = infoGeneration;
}

void MergeInput::setWrittenEntry(int32_t n, int64_t offset, int32_t generation, bool inUse)
{
    forgetLookedAt();
    table->setWrittenEntry(n, offset, generation, inUse);
}

void MergeInput::setWrittenMember(int32_t n, int32_t stream, uint32_t index)
{
    forgetLookedAt();
    table->setWrittenMember(n, stream, index);
}

void MergeInput::keepMemberHeads()
{
    size_t members = 0;
    for (const XrefEntry& listed : table->entries()) {
        members += listed.kind == XrefEntryKind::Compressed ? 1 : 0;
    }
    memberHeads.start(table->entries().size(), members);
}

namespace {
// The heads of a stream's members as readCompressedText scans them, made on
// the thread that decoded the stream ahead.
struct HeadsScannedAhead : ObjectStreamPrefetch::Work
{
    struct Member
    {
        int32_t index;
        int32_t number;
        ObjectTextScanner::Head head;
    };
    std::vector<Member> members;
};
} // namespace

std::unique_ptr<ObjectStreamPrefetch::Work> MergeInput::scanMemberHeads(
    const ObjectStreamBytes& stream)
{
    auto scanned = std::make_unique<HeadsScannedAhead>();
    ObjectText text;
    for (int32_t i = 0; i < stream.count; ++i) {
        int32_t number = stream.objectNumbers[size_t(i)];
        int32_t length = 0;
        const uint8_t* bytes = stream.bytesAt(i, number, length);
        if (bytes == nullptr || length <= 0) {
            continue;
        }
        beginMemberText(number, text);
        text.bytes.append(reinterpret_cast<const char*>(bytes), size_t(length));
        endMemberText(text);
        HeadsScannedAhead::Member member{i, number, {}};
        ObjectTextScanner::scanHead(text.data(), text.size(), text.header.objEnd, member.head,
                                    true);
        scanned->members.push_back(std::move(member));
    }
    return scanned;
}

void MergeInput::decodeAhead(std::vector<int32_t> streamNumbers)
{
    // The heads are scanned ahead only where they are kept for the reads.
    table->decodeAhead(std::move(streamNumbers),
                       std::min(TaskPool::spareProcessors(), MostDecodingThreads),
                       memberHeads.isStarted() ? scanMemberHeads : ObjectStreamPrefetch::Visit());
}

bool MergeInput::keepHeadsScannedAhead(int32_t streamNumber)
{
    if (!memberHeads.isStarted()) {
        return false;
    }
    std::unique_ptr<ObjectStreamPrefetch::Work> work = table->takeAheadWork(streamNumber);
    auto* scanned = dynamic_cast<HeadsScannedAhead*>(work.get());
    if (scanned == nullptr) {
        return false;
    }
    // A head is the one of the member that the entry of its number names.
    const std::vector<XrefEntry>& entries = table->entries();
    for (const HeadsScannedAhead::Member& member : scanned->members) {
        if (member.number > 0 && size_t(member.number) < entries.size() &&
            entries[size_t(member.number)].kind == XrefEntryKind::Compressed &&
            entries[size_t(member.number)].offset == streamNumber &&
            entries[size_t(member.number)].generation == member.index) {
            memberHeads.keep(member.number, member.head);
        }
    }
    return true;
}

void MergeInput::stopDecodingAhead()
{
    if (table != nullptr) {
        table->stopDecodingAhead();
    }
}

void MergeInput::writtenUpTo(uint64_t length)
{
    forgetLookedAt();
    reader.source().refresh();
    table->writtenUpTo(length);
    outlineFound = false;
    outline = OutlineEnds();
}

int32_t MergeInput::encryptionDictionaryNumber() const
{
    const DocumentDecryption* decryption = table->decryption();
    return decryption != nullptr ? shownNumber(decryption->dictionaryNumber()) : 0;
}

void MergeInput::close()
{
    forgetLookedAt();
    overlay.reset();
    reader.close();
    table = nullptr;
    outlineFound = false;
    outline = OutlineEnds();
    pagesRootNumber = 0;
    knownPageCount = -1;
    memberHeads.clear();
    heldTexts.clear();
}

std::string MergeInput::referenceTo(int32_t n) const
{
    return TokenSyntax::referenceText(n, entryGeneration(n));
}

int32_t MergeInput::entryGeneration(int32_t n) const
{
    if (n < 0 || n >= count() || entry(n).kind == XrefEntryKind::Compressed ||
        (overlay && overlay->isAdded(fileNumber(n)))) {
        return 0;
    }
    return entry(n).generation;
}

void MergeInput::fetch(int32_t n, PdfObject& out)
{
    if (n <= 0 || n >= count()) {
        out.setNull();
        return;
    }
    if (overlay && (overlay->isCompact() || overlay->kindOf(n) != InputOverlay::Kind::AsInFile)) {
        fetchOverlaid(n, out);
        return;
    }
    table->fetch(n, entryGeneration(n), out);
}

const PdfObject& MergeInput::lookAtPagesRoot()
{
    const int32_t n = pagesRootNumber;
    if (n > 0 && n == lookedAtNumber &&
        table->fetchRepeats(n, entryGeneration(n), lookedAtSource)) {
        return lookedAt;
    }
    forgetLookedAt();
    fetch(n, lookedAt);
    // Kept only as the file shows it, through no overlay.
    if (!overlay && n > 0 && n < count() && lookedAt.kind == PdfObjectKind::Dictionary) {
        lookedAtNumber = n;
        lookedAtSource = table->memberSource(n);
    }
    return lookedAt;
}

void MergeInput::forgetLookedAt()
{
    lookedAtNumber = 0;
    lookedAt.setNull();
    lookedAtSource = 0;
}

bool MergeInput::pagesRootIsDictionary()
{
    return lookAtPagesRoot().kind == PdfObjectKind::Dictionary;
}

int32_t MergeInput::referenceIn(int32_t n, const char* key)
{
    PdfObject fetched;
    const PdfObject* dictionary = &fetched;
    if (n > 0 && n == pagesRootNumber) {
        dictionary = &lookAtPagesRoot();
    } else {
        fetch(n, fetched);
    }
    if (dictionary->kind != PdfObjectKind::Dictionary) {
        return 0;
    }
    PdfObject value;
    dictionary->value.dictionary->lookupRaw(key, value);
    return value.kind == PdfObjectKind::Reference ? value.value.reference.num : 0;
}

// The outline root is the catalog's /Outlines value, used only when that is
// a reference to a dictionary whose chain has items (/First and /Last).
const OutlineEnds& MergeInput::findOutline()
{
    if (outlineFound) {
        return outline;
    }
    outlineFound = true;
    int32_t root = referenceIn(rootNumber(), "Outlines");
    if (root == 0) {
        return outline;
    }
    PdfObject dictionary;
    fetch(root, dictionary);
    if (dictionary.kind != PdfObjectKind::Dictionary) {
        return outline;
    }
    PdfObject first, last;
    dictionary.value.dictionary->lookupRaw("First", first);
    dictionary.value.dictionary->lookupRaw("Last", last);
    if (first.kind == PdfObjectKind::Reference && last.kind == PdfObjectKind::Reference &&
        first.value.reference.num != 0 && last.value.reference.num != 0) {
        outline.root = root;
        outline.firstItem = first.value.reference.num;
        outline.lastItem = last.value.reference.num;
    }
    return outline;
}

int32_t MergeInput::findPagesRoot()
{
    int32_t pages = referenceIn(rootNumber(), "Pages");
    // A catalog that names itself as its page tree has none: the second
    // input's catalog is not written, so its pages would be lost.
    if (pages <= 0 || pages >= count() || pages == rootNumber()) {
        pages = 0;
    }
    pagesRootNumber = pages;
    return pages;
}

int64_t MergeInput::pageCount()
{
    if (knownPageCount >= 0) {
        return knownPageCount;
    }
    const PdfObject& root = lookAtPagesRoot();
    if (root.kind != PdfObjectKind::Dictionary) {
        return -1;
    }
    PdfObject type, count;
    root.value.dictionary->lookupRaw("Type", type);
    root.value.dictionary->lookup("Count", count);
    if (count.kind == PdfObjectKind::None || count.kind == PdfObjectKind::Null) {
        // A page used as the root of its tree is its only page.
        return type.kind == PdfObjectKind::Name && type.text() == "Page" ? 1 : -1;
    }
    if (count.kind != PdfObjectKind::Integer || count.value.integer < 0 ||
        count.value.integer > INT32_MAX) {
        return -1;
    }
    return count.value.integer;
}

std::string MergeInput::readBytes(uint64_t position, size_t count)
{
    std::string bytes;
    reader.source().read(position, count, bytes);
    return bytes;
}
