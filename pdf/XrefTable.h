// XrefTable: the cross-reference of one opened input. It maps object numbers
// to places in the file (or in object streams), keeps the newest trailer and
// its Root and Info references, and hands out objects by number (fetch). The
// object streams it decodes are kept in its one ObjectStreamCache, which
// serves both fetch and the member texts the merge copies. The objects of an
// encrypted file come out decrypted (XrefTable_encryption.cpp).
#ifndef CORVEX_PDF_XREFTABLE_H
#define CORVEX_PDF_XREFTABLE_H

#include "ObjectStreamCache.h"
#include "ObjectStreamPrefetch.h"
#include "PdfObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class DocumentDecryption;
class FileWindowStream;
class PdfParser;
class PdfStream;
class ObjectStreamBytes;
struct XrefRepairScan;

enum class XrefEntryKind : int32_t
{
    Free = 0,
    InUse = 1,
    Compressed = 2,
};

// offset: InUse: byte offset of "n g obj" relative to headerOffset;
//         Compressed: number of the object stream; Free: next free number,
//         or -1 while no section has defined the entry.
// generation: InUse/Free: generation; Compressed: index inside the object stream.
struct XrefEntry
{
    int64_t offset = -1;
    int32_t generation = 0;
    XrefEntryKind kind = XrefEntryKind::Free;
};

// The kind of a cross-reference section: a classic table, a cross-reference
// stream, or a table whose trailer names a stream of more entries (XRefStm).
enum class XrefSectionKind
{
    Table,
    Stream,
    Hybrid,
};

class XrefTable
{
public:
    XrefTable();
    ~XrefTable();

    // Whether bytes hold the header of an object: found, absent, or a form
    // that only the lexer can tell (isObjectStart).
    enum class HeaderProbe
    {
        Found,
        Absent,
        Unsure,
    };
    static HeaderProbe probePlainHeader(const uint8_t* begin, const uint8_t* end, int32_t number);
    XrefTable(const XrefTable&) = delete;
    XrefTable& operator=(const XrefTable&) = delete;

    // Reads every cross-reference section of the Prev chain from the document
    // window (the whole file from the "%PDF-" marker on), which must outlive
    // the table. Only PdfReader::open calls it. An encrypted file must open
    // with password (see DocumentDecryption), else it is refused.
    void load(FileWindowStream* document, const std::string& password);

    // Builds the table instead from one scan of the whole file for object
    // headers (XrefTable_repair.cpp): for a file whose cross-reference data
    // cannot be read or does not hold up. Throws "PDF file was damaged" when
    // the scan finds no usable catalog; an encrypted file must open with
    // password as with load.
    void loadRepaired(FileWindowStream* document, const std::string& password);

    // Why the table loaded does not hold up, empty when it does: a Prev chain
    // that loops, an in-use entry whose offset holds no header of its object
    // (offset 0, a common writer's slip for an unused number, is let pass),
    // or a catalog or page tree root that cannot be fetched.
    std::string findDamage();

    // findDamage for the objects a reader of a few of them needs: a Prev
    // chain that loops, an in-use entry outside the file, the catalog and its
    // page tree root, and the headers of the objects numbers names (the
    // others' are not looked at, so that no pass is made over the file).
    std::string findDamageOf(const std::vector<int32_t>& numbers);

    // Grows the table to size entries (free where no section defines them);
    // false, growing nothing, for a size beyond what the file could justify.
    bool reserveNumbers(int64_t size);

    // The newest section (the one "startxref" names), which an update
    // appended to the file goes on from: its kind and offset (relative to
    // headerOffset, as the file's offsets are).
    XrefSectionKind newestSectionKind() const { return newestKind; }
    int64_t newestSectionOffset() const { return newestOffset; }
    // Calls visit(position, number) for the object of each in-use entry
    // whose offset lies in the file, in file order (absolute positions).
    template <typename Visit> void forEachObjectStart(Visit visit)
    {
        if (!objectStartsGathered) {
            gatherObjectStarts();
        }
        for (const ObjectStart& start : objectStarts) {
            visit(start.position, start.number);
        }
    }

    // Where something other than the table's objects starts, as absolute
    // positions, in no order: each section read (and each stream a table's
    // XRefStm names), and each older copy of an object that a newer section
    // defines anew. No object's text runs into one.
    const std::vector<int64_t>& otherStarts() const { return otherPositions; }

    // How the objects of an encrypted file are decrypted; null for a file
    // that is not encrypted.
    const DocumentDecryption* decryption() const { return documentDecryption.get(); }

    // The table of a file this process writes (PdfReader::openWritten): no
    // section is read; the writer sets the entries as it places objects and
    // tells the new length once the bytes are in the file. Objects so placed
    // lie in increasing positions, after every object placed before.
    void adoptWritten(FileWindowStream* documentWindow);
    void setWrittenEntry(int32_t num, int64_t offset, int32_t gen, bool inUse);
    // An object written into object stream stream as its member index.
    void setWrittenMember(int32_t num, int32_t stream, uint32_t index);
    void writtenUpTo(uint64_t length);

    // out (None) becomes the object, or Null when there is no such object.
    void fetch(int32_t num, int32_t gen, PdfObject& out);
    // For a caller that keeps a dictionary that fetch gave: which decoding
    // of an object stream it came from (ObjectStreamBytes::decoding; 0 for
    // an object in the file, or a stream no longer kept); and whether
    // fetching it again now would give the same. A repeat counts the parse
    // it spares as fetch counts it; false where only a fetch can tell (and
    // then nothing was counted).
    uint64_t memberSource(int32_t num);
    bool fetchRepeats(int32_t num, int32_t gen, uint64_t source);

    // fetch for the value of a stream's Length. A stream met as that value
    // cannot be a Length and is not built (fetchingLengthValue), so streams
    // whose Lengths name one another cost one fetch each, not a nested chain.
    void fetchLength(int32_t num, int32_t gen, PdfObject& out);
    // True while the innermost fetch is one made by fetchLength.
    bool fetchingLengthValue() const;

    const std::vector<XrefEntry>& entries() const { return entryTable; }

    // Where the text of an object that starts at the absolute position ends
    // at the latest: the next object start (see ObjectStart), or the length
    // of the file.
    int64_t objectEnd(int64_t position);

    // The decoded text of an object stored in an object stream, without
    // "obj"/"endobj" around it; null when it cannot be had (also for an entry
    // that is not Compressed: its offset names no object stream). The pointer
    // stays valid while the stream is kept: at least until another object
    // stream is decoded. Throws "Corrupted PDF file type 2" for a
    // number outside the table.
    const uint8_t* compressedObjectBytes(int32_t num, int32_t gen, int32_t& length);

    // Appends the text of compressed object num (as compressedObjectBytes
    // gives it) to out; false, appending nothing, when the object is not
    // compressed or its text cannot be had or is empty. Decoding errors pass
    // through.
    bool compressedObjectText(int32_t num, std::string& out);

    // Object stream streamNumber decoded, shared so that a caller may keep it
    // after the cache has dropped it; null while that stream is itself being
    // decoded (a Length or N leading back into it). Decoding errors pass
    // through.
    std::shared_ptr<const ObjectStreamBytes> objectStreamBytes(int32_t streamNumber);

    // The object streams of this list (in the order they are first used)
    // are decoded ahead of their use on so many threads, until
    // stopDecodingAhead (ObjectStreamPrefetch), visit (when given) making
    // its work of each one whose header the threads read. What the table
    // gives is the same as without.
    void decodeAhead(std::vector<int32_t> streamNumbers, size_t threads,
                     ObjectStreamPrefetch::Visit visit = nullptr);
    void stopDecodingAhead();
    // visit's work on stream streamNumber, once the stream is decoded as it
    // was ahead (the data it saw is the data kept); null when there is none.
    std::unique_ptr<ObjectStreamPrefetch::Work> takeAheadWork(int32_t streamNumber);

    // Bytes in the whole file: what hostile counts and decoded sizes are
    // measured against.
    uint64_t fileSize() const { return fileLength; }

    // The decoded object streams of one file have a bound on the bytes they
    // hold at once, and the work repeated on them a bound in all (see
    // ObjectStreamBytes): whether stream streamNumber may be decoded (not
    // when it was refused, nor again once the repeated work is spent); room
    // for so many more bytes of the stream being decoded, made by dropping
    // the streams kept, false when even that leaves none; and, once it has
    // been decoded, how many bytes it gave (refused: it went beyond the
    // bound on its own and stays unreadable).
    bool mayDecodeObjectStream(int32_t streamNumber) const;
    bool holdObjectStreamData(size_t bytes);
    void recordObjectStreamData(int32_t streamNumber, size_t bytes, bool refused);

    int64_t headerOffset = 0;
    int32_t rootNum = 0;
    int32_t rootGen = 0;
    int32_t infoNum = 0;
    int32_t infoGen = 0;
    PdfObject trailer; // the newest section's trailer dictionary

private:
    // Takes the document window and the limits measured on its file.
    void attach(FileWindowStream* documentWindow);
    // Root and Info from the trailer, the decryption, and the resolver.
    void finishTrailer(const std::string& password);
    // Whether the catalog num/gen fetches as a dictionary, and its /Pages
    // as one too (when pagesNeeded).
    bool catalogHoldsUp(int32_t num, int32_t gen, bool pagesNeeded);
    // Repair (XrefTable_repair.cpp).
    void placeScannedObjects(const XrefRepairScan& scan, std::vector<int64_t>& definedAt);
    void placeObjectStreamMembers(const XrefRepairScan& scan, std::vector<int64_t>& definedAt,
                                  std::vector<int32_t>& catalogMembers);
    void readTrailerCandidates(const XrefRepairScan& scan,
                               std::vector<PdfObject>& candidates);
    bool chooseRepairedTrailer(const std::vector<PdfObject>& candidates,
                               const XrefRepairScan& scan,
                               const std::vector<int32_t>& catalogMembers);

    // Reading the sections (XrefTable_sections.cpp).
    int64_t findStartXref();
    bool readSection(int64_t offset, int64_t& prevOffset);
    // An older section's in-use entry for an object a newer one defines.
    void noteOlderCopy(XrefEntryKind kind, int64_t offset);
    bool readTableSection(PdfParser& parser, int64_t& prevOffset);
    int64_t plainTableStart(int64_t offset);
    bool readPlainTableSection(int64_t position, int64_t& prevOffset);
    // After a table entry: what is no number (nor the trailer) is stray text.
    static void skipStrayText(PdfParser& parser);
    void readTableSubsections(PdfParser& parser, std::vector<int32_t>& freeInSection);
    bool readSectionTrailer(PdfParser& parser, const std::vector<int32_t>& freeInSection,
                            int64_t& prevOffset);
    void readTableEntries(PdfParser& parser, int64_t first, int64_t count,
                          std::vector<int32_t>& freeInSection);
    void recordTableEntry(int64_t n, int64_t offset, int64_t generation, XrefEntryKind kind,
                          std::vector<int32_t>& freeInSection);
    // Classic sections in their common form (XrefTable_plainSections.cpp):
    // where the parser goes on, and what it has left of the subsection.
    struct PlainStop
    {
        int64_t position = 0;    // relative to the header
        bool afterEntry = false; // an entry was read last: stray text after it is skipped
        int64_t next = 0;        // the subsection's next number
        int64_t remaining = 0;   // its entries not read yet
    };
    class PlainBytes;
    void readPlainSubsections(int64_t position, std::vector<int32_t>& freeInSection,
                              PlainStop& stop);
    bool readPlainEntries(PlainBytes& bytes, PlainStop& stop,
                          std::vector<int32_t>& freeInSection);
    bool readStreamSection(PdfStream& stream, bool isChainSection, int64_t& prevOffset);
    void readStreamSubsection(PdfStream& data, const int32_t widths[3], int64_t first,
                              int64_t count);
    void readHybridStream(int64_t offset, const std::vector<int32_t>& freeInSection);
    void growTable(int64_t size);
    FileWindowStream* openWindowAt(int64_t offset);
    // A window for the object at offset that ends at its objectEnd.
    FileWindowStream* openObjectWindow(int64_t offset);
    // A window of length bytes of the file from the absolute position.
    FileWindowStream* openExactWindow(int64_t position, int64_t length);
    void gatherObjectStarts();
    bool isObjectStart(size_t index);
    // Whether an object start of objectStarts at index, or one at its
    // position, holds its object's header (see findDamage).
    bool startHoldsUp(size_t index);
    // The damage findDamage looks for beyond the object headers.
    std::string damageOutsideObjects();
    // The bytes at position that tell whether an object starts there.
    void probeBytes(size_t index, const uint8_t*& begin, const uint8_t*& end);
    // Whether the work repeated on object streams has used up its bound.
    bool objectStreamDecodingSpent() const;
    // Counts parsing so many bytes of a stream decoded earlier, which costs
    // as much as decoding them; false, counting nothing, once the bound is spent.
    bool chargeObjectStreamParse(size_t bytes);
    // objectStreamBytes, telling whether the stream was decoded for this call.
    std::shared_ptr<const ObjectStreamBytes> loadObjectStream(int32_t streamNumber,
                                                              bool& decodedNow);
    std::shared_ptr<const ObjectStreamBytes> decodeObjectStream(int32_t streamNumber);
    void fetchCompressed(int32_t num, const XrefEntry& entry, PdfObject& out);
    // The fetch of a stream to be decoded ahead: false when it cannot be
    // (it fails, leads into an object stream, has no Length of its own, or
    // its decoder reads the file).
    bool fetchAhead(int32_t streamNumber, PdfObject& out);
    // Whether a fetch now has the context a stream's own use would have:
    // no fetch or decoding under way.
    bool atTopLevel() const;
    // Encryption (XrefTable_encryption.cpp): opening the file's decryption
    // from the trailer, and reading an object at its offset in the clear.
    void openDecryption(const std::string& password);
    void readObjectValue(PdfParser& parser, int32_t num, int32_t gen, PdfObject& out);

    FileWindowStream* document = nullptr;
    std::unique_ptr<DocumentDecryption> documentDecryption;
    std::vector<XrefEntry> entryTable;
    ObjectStreamCache decodedStreams;
    // Decoded size of every object stream decoded so far (SIZE_MAX: refused),
    // and the bytes of the work repeated on them: decoded again, or parsed
    // again as members.
    std::unordered_map<int32_t, size_t> objectStreamSizes;
    uint64_t objectStreamRepeatedBytes = 0;
    // Decoded bytes of the object streams being decoded (one within another
    // when an N or First leads into a second stream), beside those kept.
    size_t objectStreamBytesDecoding = 0;
    uint64_t objectStreamDecodings = 0; // decodings so far (ObjectStreamBytes::decoding)
    std::unique_ptr<ObjectStreamPrefetch> prefetch;
    std::unordered_map<int32_t, std::unique_ptr<ObjectStreamPrefetch::Work>> aheadWork;
    // A fetch ahead is under way; it met a member of an object stream.
    bool fetchingAhead = false;
    bool aheadMetMember = false;

    bool prevChainLoops = false;
    XrefSectionKind newestKind = XrefSectionKind::Table;
    int64_t newestOffset = 0;
    std::vector<int64_t> otherPositions;
    int sectionsRead = 0;
    uint64_t fileLength = 0;  // bytes in the whole file, header junk included
    int64_t maxTableSize = 0; // most entries the file could justify
    // Objects whose fetch is under way and object streams being decoded: a
    // stream Length, N or First that leads back into its own object gives
    // Null instead of recursing without end.
    std::vector<int32_t> fetchesInProgress;
    // Fetches nest when a stream's Length, or an object stream's N or First, is
    // an indirect reference. Real files nest a few levels; a chain deeper than
    // this is treated as a missing object so that the stack stays bounded.
    static constexpr size_t kMaxFetchDepth = 32;
    std::vector<int32_t> streamsBeingBuilt;
    // The depth of fetchesInProgress at which a Length value is fetched; 0: none.
    size_t lengthFetchDepth = 0;

    // Where in-use entries place their objects, by position. An object
    // cannot run into the next one, so reading an object stops there: a
    // damaged object (an unterminated string, say) then costs its own bytes
    // only, not the rest of the file each time it is fetched. A start counts
    // only where its object's header really stands, so a wrong offset cuts
    // nothing short.
    enum class StartState : uint8_t
    {
        Unknown,
        Real,
        Wrong,
    };
    struct ObjectStart
    {
        int64_t position; // absolute
        int32_t number;
        StartState state;
    };
    bool objectStartsGathered = false;
    std::vector<ObjectStart> objectStarts;
    std::vector<uint8_t> probeBlock;
    int64_t probeBlockStart = -1;
    // For a start found wrong: where to look on (shortened as walks are
    // taken); made only once a start is found wrong, the next start being
    // the one to look at until then.
    std::vector<size_t> startSkips;
    size_t nextStart(size_t index) const;
    void skipTo(size_t index, size_t next);
    // Where objectEnd looks first: the start after the last one it found.
    size_t lastStartAfter = 0;
};

#endif
