// MergeInput: one input of a join, owned by the job and closed with it. It
// holds the opened reader (cross-reference table, trailer), the parts of the
// document that the join edits (catalog, page tree root, outline ends), and
// answers what the copy asks of every object: where its text starts and ends,
// and the text itself (MergeInput_text.cpp), also for objects kept in
// object streams; the text of an encrypted input's object comes decrypted
// (MergeInput_decryption.cpp). An input may be seen through an overlay
// (InputOverlay, MergeInput_overlay.cpp) that leaves objects out, replaces,
// edits or adds some: everything here then answers as the overlay has it.
#ifndef CORVEX_MERGE_IO_MERGEINPUT_H
#define CORVEX_MERGE_IO_MERGEINPUT_H

#include "InputSource.h"
#include "PdfObject.h"
#include "PdfReader.h"
#include "XrefTable.h"
#include "io/InputOverlay.h"
#include "text/HeadCache.h"
#include "text/ObjectText.h"
#include "text/TextEdit.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// The outline of a document, when its catalog names one whose chain has items.
struct OutlineEnds
{
    int32_t root = 0; // 0: no outline to join
    int32_t firstItem = 0;
    int32_t lastItem = 0;
};

class DocumentDecryption;
class ObjectStreamBytes;

class MergeInput
{
public:
    MergeInput() = default;
    MergeInput(const MergeInput&) = delete;
    MergeInput& operator=(const MergeInput&) = delete;

    // Opens and reads the cross-reference; throws the reader's refusal, and
    // refuses an encrypted input whose permissions forbid assembling it
    // unless password is its owner password.
    void open(const std::string& path, const std::string& password);
    void close();

    // Opens the target of an update: as open, but its cross-reference is
    // taken as the file gives it, not repaired (a table that cannot be read
    // throws) and not checked, since that reads every object's header; the
    // update checks the objects it reads (damageOf) and no others.
    void openAsItStands(const std::string& path, const std::string& password);
    // Why the objects numbers names, or the table around them (XrefTable::
    // findDamageOf), do not hold up; empty when they do.
    std::string damageOf(const std::vector<int32_t>& numbers)
    {
        return table->findDamageOf(numbers);
    }
    // The newest section, which an update goes on from (XrefTable).
    XrefSectionKind newestSectionKind() const { return table->newestSectionKind(); }
    int64_t newestSectionOffset() const { return table->newestSectionOffset(); }
    const std::vector<int64_t>& otherStarts() const { return table->otherStarts(); }
    // XrefTable::forEachObjectStart.
    template <typename Visit> void forEachObjectStart(Visit visit)
    {
        table->forEachObjectStart(visit);
    }
    // The newest trailer's /Size; -1 when it is no number.
    int64_t trailerSize() const;
    // The first string of the newest trailer's /ID, into bytes; false when
    // there is none.
    bool firstIdentifier(std::string& bytes) const;
    // Makes numbers below size part of the table (free where no section
    // defines them), so that count() reaches them; false, changing
    // nothing, when size is beyond what the file can hold.
    bool reserveNumbers(int64_t size)
    {
        forgetLookedAt();
        return table->reserveNumbers(size);
    }

    // Opens the output a list join has written so far as the first input of
    // its next file's join; the join sets its entries (setWrittenEntry) and
    // tells when their bytes are in the file (writtenUpTo), which also
    // forgets the parts found from its catalog, as they may have changed.
    void openWritten(const std::string& path, int32_t root, int32_t rootGeneration, int32_t info,
                     int32_t infoGeneration);
    void setWrittenEntry(int32_t n, int64_t offset, int32_t generation, bool inUse);
    // Object n written as member index of object stream (a compact output).
    void setWrittenMember(int32_t n, int32_t stream, uint32_t index);
    void writtenUpTo(uint64_t length);
    // The page count that pageCount gives from now on (a list join writes its
    // pages root with the later files' pages only after its last file, so the
    // /Count in the output so far is not it).
    void setPageCount(int64_t count) { knownPageCount = count; }

    const std::string& path() const { return filePath; }
    // Whether the reader rebuilt the cross-reference table from a scan of
    // the file, its own being damaged.
    bool wasRepaired() const { return !reader.repairReason().empty(); }
    // Whether its objects come decrypted from an encrypted file.
    bool isEncrypted() const { return table->decryption() != nullptr; }
    // Entries of the cross-reference table, object 0 included (and the
    // objects an overlay adds after them).
    int32_t count() const
    {
        return !overlay               ? static_cast<int32_t>(table->entries().size())
               : overlay->isCompact() ? overlay->shownCount()
                                      : overlay->count();
    }
    // An object an overlay leaves out is a free entry; one it adds, an
    // in-use entry at offset 0.
    const XrefEntry& entry(int32_t n) const;
    bool isFree(int32_t n) const { return entry(n).kind == XrefEntryKind::Free; }
    // The generation a reference to n carries: 0 in an object stream (or
    // beyond the table), the entry's own otherwise.
    int32_t entryGeneration(int32_t n) const;
    // A reference to n with that generation, "n g R".
    std::string referenceTo(int32_t n) const;
    uint64_t headerOffset() const { return static_cast<uint64_t>(table->headerOffset); }
    int32_t rootNumber() const { return shownNumber(table->rootNum); }
    int32_t rootGeneration() const { return table->rootGen; }
    int32_t infoNumber() const { return shownNumber(table->infoNum); }
    int32_t infoGeneration() const { return table->infoGen; }
    // The object of an encrypted input's encryption dictionary, which is
    // never written; 0 for an input that is not encrypted.
    int32_t encryptionDictionaryNumber() const;

    // Object n as the reader parses it (Null when there is none).
    void fetch(int32_t n, PdfObject& out);
    // The number of the reference stored under key in dictionary object n; 0
    // when n is no dictionary or the value is no reference.
    int32_t referenceIn(int32_t n, const char* key);

    // The outline root of the catalog and the ends of its chain; found once.
    const OutlineEnds& findOutline();
    // The catalog's /Pages: the page tree root, or 0 when the catalog names
    // none that the join can use (none, beyond the table, or itself).
    int32_t findPagesRoot();
    int32_t pagesRoot() const { return pagesRootNumber; }
    // Whether the page tree root found is a dictionary.
    bool pagesRootIsDictionary();
    // The page count of the page tree root: its /Count resolved, or 1 for a
    // root that is a page itself; -1 when it has none that is a page count
    // (not an integer, negative, or beyond 32 bits: no file holds so many
    // pages, and a sum of such counts would no longer be one).
    int64_t pageCount();

    // The text of object n as it is written (MergeInput_text.cpp); false
    // when there is none: free, beyond the table, no header of its own at
    // its offset, no end before the next object, an encrypted object that
    // cannot be decrypted, or an encrypted input's cross-reference stream.
    // With neededBodies, a stream without references whose body length is
    // not in it is read up to its data only (ObjectText::bodySkipped). With
    // StreamData::MayStayInFile, a long stream's data of an input that is not
    // encrypted stays in the file (ObjectText::dataInFile).
    bool readObjectText(int32_t n, ObjectText& text, const BodyLengths* neededBodies = nullptr,
                        StreamData streamData = StreamData::InMemory);
    // From now on object n reads as text (a whole object text, header on)
    // in readObjectText: a list's output so far shows the objects its joins
    // edit as the edits so far make them, before they are written.
    void holdText(int32_t n, std::string text)
    {
        forgetLookedAt();
        heldTexts[n] = std::move(text);
    }

    // Shows the input through overlay from now on (until it is closed):
    // the parts found from its catalog are found again.
    void setOverlay(std::unique_ptr<InputOverlay> overlay);
    bool hasOverlay() const { return overlay != nullptr; }
    // Shows only the overlay's objects kept, numbered anew (InputOverlay::compact).
    void compactOverlay(const std::vector<bool>& kept);

    // What the reader's own parser makes of text[begin, end): a string token
    // gives its bytes, a dictionary's text its dictionary.
    static PdfObject parseText(const uint8_t* text, size_t begin, size_t end, XrefTable* resolver);
    // From keepMemberHeads to forgetMemberHeads, the texts of objects kept
    // in object streams are scanned once: a second read of one takes its
    // head as the first found it (a join reads the second input twice).
    void keepMemberHeads();
    void forgetMemberHeads() { memberHeads.clear(); }

    // The object streams of this list, in the order they are first read,
    // are decoded ahead of their use on spare processors, until
    // stopDecodingAhead or the input's close (XrefTable::decodeAhead).
    void decodeAhead(std::vector<int32_t> streamNumbers);
    void stopDecodingAhead();

    // The length of the value of object n, kept in an object stream; -1 when
    // it is no such object or cannot be had.
    int32_t compressedLength(int32_t n);

    // The first bytes of the file from position on (for the header).
    std::string readBytes(uint64_t position, size_t count);
    uint64_t fileSize() { return reader.source().size(); }

private:
    // The number an object of the file (or one the overlay adds) is shown
    // by, and back (they differ once the overlay is compacted).
    int32_t shownNumber(int32_t n) const
    {
        return overlay && overlay->isCompact() ? overlay->shownNumber(n) : n;
    }
    int32_t fileNumber(int32_t n) const
    {
        return overlay && overlay->isCompact() ? overlay->fileNumber(n) : n;
    }
    bool readOwnText(int32_t n, ObjectText& text, const BodyLengths* neededBodies,
                     StreamData streamData);
    // The page tree root as fetch gives it, for the lookups here that only
    // read it (pageCount, referenceIn): a join reads it again and again, and
    // it may hold thousands of kids. Kept while a fetch would give it again
    // (XrefTable::fetchRepeats) and nothing changes what the input shows.
    const PdfObject& lookAtPagesRoot();
    void forgetLookedAt();
    // MergeInput_overlay.cpp
    bool readOverlaidText(int32_t n, ObjectText& text, StreamData streamData);
    void fetchOverlaid(int32_t n, PdfObject& out);
    bool readInUseText(int32_t n, uint64_t position, uint64_t limit, ObjectText& text,
                       const BodyLengths* neededBodies, StreamData streamData);
    bool readHead(int32_t n, uint64_t position, uint64_t limit, ObjectText& text);
    uint64_t findStreamEndobj(uint64_t position, uint64_t limit, ObjectText& text,
                              size_t& dataStart, TextEdit& lengthFix, bool& lengthWrong);
    bool findLengthFix(const ObjectText& text, uint64_t dataPosition, uint64_t endobjPosition,
                       int64_t length, TextEdit& lengthFix);
    static void editStreamHead(ObjectText& text, const TextEdit& edit);
    void leaveDataInFile(ObjectText& text, uint64_t position, size_t dataStart,
                         uint64_t endobjPosition, uint64_t end);
    bool readCompressedText(int32_t n, ObjectText& text);
    // A member's text is framed as a plain object of generation 0 (before
    // and after its bytes), so that it is copied like any other.
    static void beginMemberText(int32_t n, ObjectText& text);
    static void endMemberText(ObjectText& text);
    // The heads of stream streamNumber's members scanned as it was decoded
    // ahead, kept as memberHeads keeps them; false when there are none.
    bool keepHeadsScannedAhead(int32_t streamNumber);
    // The work done on each stream decoded ahead: its members' heads.
    static std::unique_ptr<ObjectStreamPrefetch::Work> scanMemberHeads(
        const ObjectStreamBytes& stream);
    int64_t streamLength(const ObjectTextScanner::Head& head);
    // Whether a text of this body length cannot repeat a written object
    // (see BodyLengths), so that its stream data is not needed; and dropping it.
    static bool isUnneededBody(const ObjectText& text, uint64_t bodyLength,
                               const BodyLengths* neededBodies);
    static void skipUnneededBody(ObjectText& text, const BodyLengths* neededBodies);
    // The raw text of an in-use object of an encrypted input made into the
    // text written (MergeInput_decryption.cpp); false when it cannot be.
    bool decryptText(ObjectText& text);
    bool decryptStrings(const DocumentDecryption& decryption, const ObjectText& text,
                        size_t headEnd, std::vector<TextEdit>& edits);
    bool decryptStream(const DocumentDecryption& decryption, ObjectText& text, size_t headEnd,
                       std::vector<TextEdit>& edits);
    size_t streamDataEnd(const ObjectText& text, size_t dataStart);

    std::string filePath;
    PdfReader reader;
    XrefTable* table = nullptr;
    bool outlineFound = false;
    OutlineEnds outline;
    int32_t pagesRootNumber = 0;
    int64_t knownPageCount = -1; // -1: read from the page tree root
    std::unique_ptr<InputOverlay> overlay;
    std::unordered_map<int32_t, std::string> heldTexts;
    HeadCache memberHeads;
    int32_t lookedAtNumber = 0; // 0: none kept
    PdfObject lookedAt;
    uint64_t lookedAtSource = 0; // XrefTable::memberSource
};

#endif
