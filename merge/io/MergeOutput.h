// MergeOutput: the file a join writes and its cross-reference entries. The
// passes write object texts through it and place each object's entry; it
// writes the frame itself: the header at the start, the classic
// cross-reference table and the trailer at the end.
//
// A compact output (setCompact) holds back each object placed until the
// next is placed (MergeOutput_compact.cpp): one that is no stream and of
// generation 0 then goes into an object stream, any other is written as it
// came; a cross-reference stream ends the file.
//
// An update (beginUpdate, MergeOutput_update.cpp) follows the bytes of an
// existing file, which stay as they are, and ends in a section of the kind
// of the file's newest. It holds back the objects the file holds already
// too: they are written with their headers hidden (in a comment) until the
// section stands after them, so that a reader that rebuilds the table of an
// update cut short (killed part way) meets either the object's old text or
// its whole new one, never a new one cut short, which it would take.
#ifndef CORVEX_MERGE_IO_MERGEOUTPUT_H
#define CORVEX_MERGE_IO_MERGEOUTPUT_H

#include "XrefTable.h"
#include "io/ObjectStreamWriter.h"
#include "io/OutputFile.h"
#include "io/OutputTable.h"
#include "io/PdfVersion.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

class MergeInput;
struct ObjectText;
struct XrefStreamTrailer;

// What an update appended to an existing file goes on from (beginUpdate).
struct UpdateBase
{
    uint64_t fileLength = 0;    // the update follows these bytes
    bool lineEndNeeded = false; // the file's last byte is no line end
    uint64_t headerOffset = 0;  // where the file's offsets count from
    // The kind of the file's newest section, which the update's section
    // takes, and where it stands (/Prev).
    XrefSectionKind kind = XrefSectionKind::Table;
    int64_t previousSection = 0;
    int32_t firstNewNumber = 1;  // the file's /Size: numbers from here on are new
    std::string firstIdentifier; // the first string of the file's /ID; "" for none
};

// The object stream that holds an object of a compact output, and its index there.
struct ObjectStreamPlace
{
    int32_t stream = 0; // 0: none
    uint32_t index = 0;
};

class MergeOutput
{
public:
    // Takes over the opened file (see OutputFile::adopt).
    void begin(FILE* opened, const std::string& path) { file.adopt(opened, path); }
    // Objects that are no streams go into object streams, and a
    // cross-reference stream ends the file; the header's version is raised
    // to 1.5 when lower. Set before the header is written.
    void setCompact() { compact = true; }
    bool isCompact() const { return compact; }
    // An update: opened holds the file as it is, at its end; what is placed
    // from now on follows its bytes, and finishUpdate ends it.
    void beginUpdate(FILE* opened, const std::string& path, const UpdateBase& base);
    bool isUpdate() const { return updating; }
    // The numbers below this stand in the file already (an update's target).
    int32_t firstNewNumber() const { return updating ? update.firstNewNumber : 1; }
    // The version an update's catalog is to name (/Version, as "/1.7") so
    // that the updated file is of the version wanted, its header staying as
    // it is: "" when neither its header nor its catalog is lower.
    static std::string raisedVersion(MergeInput& first, const PdfVersion& wanted);
    // The version of an input's header; unknown when it has none.
    static PdfVersion versionOf(MergeInput& input);
    // The table has count entries, object 0 included, none placed yet; an
    // update's holds the numbers below the file's /Size only where they are
    // placed (OutputTable).
    void startTable(size_t count) { entries.assign(count, updating ? update.firstNewNumber : 0); }

    // Adds count entries to the table, for objects the join makes beyond
    // those of the inputs; the number of the first of them.
    int32_t addObjects(int32_t count);

    // The header: the first input's "%PDF-" line and the comment lines after
    // it, with the higher version of the two inputs.
    void writeHeader(MergeInput& first, MergeInput& second);

    // Placed by the join under way: in a list join, the objects of the
    // files joined before stand in the file but count as not placed yet.
    bool isPlaced(int32_t n) const
    {
        return entries[n].offset != OutputEntry::NotPlaced &&
               entries[n].offset + update.headerOffset >= stepStart;
    }
    // Object n's text begins at the current position. Both throw when that
    // lies beyond what an entry of the table can hold, so that a job stops
    // as soon as its output is known to fail.
    void place(int32_t n, int32_t generation);
    // Entry n stays free; it records the current position all the same.
    void placeUnused(int32_t n);
    void setUnused(int32_t n) { entries[n].inUse = false; }

    void write(const void* bytes, size_t count);
    void write(const std::string& bytes) { write(bytes.data(), bytes.size()); }
    void writeText(const char* text);
    // An object's text from text.bytes[from] on, its stream data left in the
    // input copied block by block.
    void writeObjectText(const ObjectText& text, size_t from = 0);
    void writeNumber(int64_t value);
    // "N G R".
    void writeReference(int64_t number, int32_t generation);
    // A new object n of generation 0: its header, placed at the current
    // position; endObject ends it.
    void beginObject(int32_t n);
    void endObject() { writeText("\nendobj\n"); }
    uint64_t position() const { return file.position(); }

    // The cross-reference table and the trailer naming the catalog and Info
    // (info 0: none); then the file is closed. Throws when an offset does not
    // fit the table or the file cannot be written.
    void finish(int32_t root, int32_t rootGeneration, int32_t info, int32_t infoGeneration);
    // An update's end: the section of every entry it placed and of every
    // new number (free where nothing was placed), a trailer with /Prev and
    // an /ID whose second string is new; synced to the disk before the
    // "startxref" that makes it the file's newest section, and after; then
    // the file is closed. Throws as finish does.
    void finishUpdate(int32_t root, int32_t rootGeneration, int32_t info, int32_t infoGeneration);
    // Closes without reporting anything (after a failure elsewhere).
    void abandon() { file.abandon(); }

    // A list join joins one file after another into this output. beginStep
    // marks where the next file's join begins; undoStep takes the output
    // back to the mark (file length and table) after that join failed;
    // stepNumbers lists the entries the join placed: the objects it added
    // and those written before that it wrote again. endStep hands the bytes
    // to the file, where the next join reads them.
    void beginStep();
    void undoStep();
    std::vector<int32_t> stepNumbers() const;
    void endStep();
    size_t count() const { return entries.size(); }
    const OutputEntry& entry(int32_t n) const { return entries[n]; }
    ObjectStreamPlace streamPlace(int32_t n) const
    {
        return static_cast<size_t>(n) < places.size() ? places[n] : ObjectStreamPlace();
    }
    // The header's version raised to second's when that is higher, as
    // writeHeader would make it for the output so far and second.
    void raiseVersionFor(MergeInput& second);
    const std::string& path() const { return file.path(); }
    // Whether writing the file has failed: no later join can use it.
    bool failed() const { return file.hasFailed(); }

private:
    // The current position, which an entry is to hold.
    uint64_t entryOffset() const;
    void writeXrefTable();
    // The entries from first up to end of the table, as lines of a classic table.
    void writeTableEntries(size_t first, size_t end);
    void writeTrailer(uint64_t xrefOffset, int32_t root, int32_t rootGeneration, int32_t info,
                      int32_t infoGeneration);

    void rememberEntry(int32_t n);

    // The compact output (MergeOutput_compact.cpp). The object placed last
    // is held (its bytes in held) until it ends; one that grows long or
    // copies stream data from an input is written out as it comes.
    void holdObject(int32_t n);
    void endHeldObject();
    void writeHeldObjectOut();
    void writeObjectStream();
    void finishCompact(int32_t root, int32_t rootGeneration, int32_t info, int32_t infoGeneration);
    void dropHeldObjects();
    void setStreamPlace(int32_t n, ObjectStreamPlace place);

    // MergeOutput_update.cpp
    void writeHeldObjectHidden();
    void revealHiddenObjects();
    std::vector<std::pair<size_t, size_t>> updateSubsections() const;
    // The trailer of a cross-reference stream or an update: /Size of every
    // entry, /Root and /Info.
    XrefStreamTrailer trailerNaming(int32_t root, int32_t rootGeneration, int32_t info,
                                    int32_t infoGeneration) const;
    void writeUpdateStream(int32_t number, const XrefStreamTrailer& trailer, bool chained);
    void writeUpdateTable(const XrefStreamTrailer& trailer, int64_t hybridStream);

    // An object held longer than this is written out: only a stream's data
    // (in memory when short) makes an object so long.
    static constexpr size_t LongestHeldObject = 1024 * 1024;
    // zlib's smallest output: the compact output is for files kept and sent,
    // and its objects are a small part of a join's bytes.
    static constexpr int CompactFlateLevel = 9;

    OutputFile file;
    bool compact = false;
    bool updating = false;
    UpdateBase update;
    // An update's objects that the file holds already, written with their
    // headers hidden: where each header stands and its bytes.
    struct HiddenHeader
    {
        uint64_t position;
        std::string bytes;
    };
    std::vector<HiddenHeader> hiddenHeaders;
    int32_t heldNumber = 0; // 0: nothing held
    std::string held;
    ObjectStreamWriter objectStream{CompactFlateLevel};
    int32_t objectStreamNumber = 0; // of the stream being filled
    // By object number, in a compact output only (the table stays small
    // for the others).
    std::vector<ObjectStreamPlace> places;
    OutputTable entries;
    PdfVersion headerVersion; // as the header is written
    // The list join's mark: where the join under way began, the size of the
    // table then, and the entries below it as they were before the join
    // placed them again.
    uint64_t stepStart = 0;
    size_t stepCount = 0;
    PdfVersion stepVersion;
    bool inStep = false;
    std::vector<std::pair<int32_t, OutputEntry>> replacedEntries;
    std::vector<ObjectStreamPlace> replacedPlaces; // alike, in a compact output
};

#endif
