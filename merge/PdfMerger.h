// PdfMerger: one append job. From two PDF inputs it writes one output whose
// pages are those of the first input followed by those of the second. The
// output is built from the raw text of the inputs: the first input's objects
// are copied unchanged, the second input's are renumbered past them, objects
// of the second that repeat one already written are left out, the page trees
// and outline chains are joined by small edits, and a new header, classic
// cross-reference table and trailer frame the result.
//
// The class is split by aspect: PdfMerger.cpp (job frame), _files (file
// utilities), _objects (object texts and renumbering), _pages (page tree and
// outlines), _output (header, table, trailer), _duplicates (duplicate
// detection) and _passes (the merge proper).
#ifndef CORVEX_MERGE_PDFMERGER_H
#define CORVEX_MERGE_PDFMERGER_H

#include "FingerprintTable.h"
#include "InputFile.h"
#include "ObjectTextScanner.h"
#include "OutputFile.h"
#include "PdfObject.h"
#include "PdfReader.h"
#include "XrefTable.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// One entry of the output cross-reference table.
struct OutputEntry
{
    static constexpr uint64_t NotPlaced = UINT64_MAX;
    uint64_t offset = NotPlaced; // where the object's text begins in the output
    int32_t significantCount = 0;
    int32_t inUse = 0;
    uint32_t fingerprint = 0;
    int32_t generation = 0; // the generation of the object's own header
};

// Whether a second-input object stands replaced by an object already written.
struct ObjectReplacement
{
    int32_t target = 0;   // output number that stands for it; its own while not replaced
    int32_t replaced = 0; // 1 while under examination and once replaced
};

// The text of one object as copied: from its header "n g obj" through
// "endobj" and the byte after it, with what the scanner found in it.
struct ObjectText
{
    std::string bytes;
    ObjectTextScanner::Header header;
    ObjectTextScanner::Head head;
    // Only the head was read: the object's stream data cannot repeat any
    // object written (no written object has a body of its length).
    bool bodySkipped = false;

    const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(bytes.data()); }
    size_t size() const { return bytes.size(); }
    // Where fingerprints start: the second byte after the "obj" keyword.
    size_t bodyStart() const;
};

// What duplicate detection needs of one second-input object, taken in one
// sweep over the input so that no object is read twice while the
// examinations follow references back and forth. The text from the body
// start is kept as segments between reference numbers: each segment's CRC,
// length and significant-character count, so that the fingerprint with
// mapped numbers is computed without the text.
struct DuplicateSummary
{
    int32_t generation = 0;
    uint32_t firstReference = 0; // index into the reference records
    uint32_t referenceCount = 0;
    uint32_t tailCrc = 0; // the segment after the last reference number
    uint64_t tailLength = 0;
    int32_t tailCount = 0;
    uint8_t readable = 0;
    uint8_t excluded = 0;    // holds a text that keeps it from being replaced
    uint8_t annotParent = 0; // holds "Annot": its references are reached from an annotation
    uint8_t unmatchable = 0; // read without its stream data (ObjectText::bodySkipped)
};

struct SummaryReference
{
    int32_t number = 0;      // the referenced object
    uint32_t segmentCrc = 0; // the segment before this reference's number
    uint64_t segmentLength = 0;
    int32_t segmentCount = 0;
};

// Key of the set of written body lengths: a length and a generation.
uint64_t bodyLengthKey(uint64_t length, int32_t generation);

class PdfMerger
{
public:
    PdfMerger();
    virtual ~PdfMerger();
    PdfMerger(const PdfMerger&) = delete;
    PdfMerger& operator=(const PdfMerger&) = delete;

    // Two-input form: first, second and "-o" followed by the output path.
    // In-place form (outputArgument null): first is the target, which gets the
    // pages of second appended, or becomes a copy of second when it does not
    // exist. false: a problem that is only printed (see problem()); failures
    // of the merge itself are thrown as CPdfException.
    bool appendFiles(const char* first, const char* second, const char* outputArgument);

    // The printed text of the problem that made appendFiles return false,
    // without its final line end.
    const std::string& problem() const { return problemText; }

    uint8_t isQuiet = 0;
    // Failed duplicate examinations are remembered where that cannot change
    // the outcome; off, every examination is made again (for comparison).
    bool rememberFailures = true;

    // File utilities, public for their tests.
    uint64_t FindInFile(InputFile& file, uint64_t start, const char* pattern);
    size_t findInText(const uint8_t* text, size_t start, size_t end, const char* pattern);
    bool copyFile(const char* destination, const char* source);
    bool replaceWithTemporary(const char* target, const char* temporary);
    static uint32_t fingerprintCrc(const uint8_t* text, size_t length);
    static int32_t countSignificant(const uint8_t* text, size_t length);

private:
    // Passes
    void runMerge(const char* first, const char* second, const std::string& outputPath);
    void openInputs(const char* first, const char* second, const std::string& outputPath);
    void findPageTreeRoots();
    void writeFirstInput();
    void writeSecondInput();
    void writeJoinedSecondInfo();
    void closeAll();

    // Output frame
    void writeHeader();
    void writeXrefTable();
    void writeTrailer(uint64_t xrefOffset);

    // Object texts
    bool readObjectText(InputFile& file, int32_t n, XrefTable* xref,
                        const std::vector<XrefEntry>& entries, ObjectText& text,
                        bool mayStopAtHead = false);
    bool readInUseText(InputFile& file, int32_t n, XrefTable* xref, uint64_t position,
                       uint64_t limit, ObjectText& text, bool mayStopAtHead);
    void copyRenumbered(const ObjectText& text, int32_t n);
    int32_t mapSecondNumber(int32_t m) const;
    int32_t shiftSecondNumber(int32_t m) const;
    bool isObjectStream(const ObjectText& text);
    void placeEntry(int32_t number, const ObjectText& text);

    // Page tree and outlines
    void findOutlineRoots();
    void mergeOutlines();
    void writeMergedPagesRoot(const ObjectText& text);

    // Duplicate detection
    void recordFingerprint(int32_t number, const ObjectText& text);
    void addFingerprint(int32_t number, const ObjectText& text);
    void addPendingFingerprints(uint64_t bodyLength, int32_t generation);
    void matchDuplicates();
    bool tryReplace(int32_t n, bool annotParent);
    void summariseSecondInput();
    void summarise(int32_t n, const ObjectText& text);
    bool mappedFingerprint(const DuplicateSummary& summary, int32_t& count, uint32_t& crc,
                           uint64_t& bodyLength, int32_t& lowestExamined) const;

    // Console
    void countSearch();
    void print(const std::string& text) const;
    void printProgress(const std::string& text) const;
    // Prints a problem that does not fail the job and keeps it as its result; false.
    bool reportProblem(const std::string& text);
    void fail(const std::string& message) const;

    PdfReader firstReader;
    PdfReader secondReader;
    XrefTable* firstXref = nullptr;
    XrefTable* secondXref = nullptr;
    const std::vector<XrefEntry>* firstEntries = nullptr;
    const std::vector<XrefEntry>* secondEntries = nullptr;
    int32_t count1 = 0;
    int32_t count2 = 0;
    int32_t firstRoot = 0;
    int32_t secondRoot = 0;
    int32_t firstInfo = 0;
    int32_t secondInfo = 0;
    int32_t firstOutlines = 0;
    int32_t secondOutlines = 0;
    int32_t lastFirst = 0;   // last item of the first outline chain
    int32_t firstSecond = 0; // first item of the second outline chain
    int32_t lastSecond = 0;  // last item of the second outline chain
    int32_t numberShift = 0;
    int32_t firstPagesRoot = 0;
    int32_t secondPagesRoot = 0;
    // Objects of the first input that the page tree join writes again, changed:
    // an indirect /Count and an indirect /Kids array of the first root.
    int32_t firstCountObject = 0;
    int32_t firstKidsObject = 0;
    std::vector<OutputEntry> outputEntries;
    std::vector<ObjectReplacement> replacements;
    int32_t searchCount = 0;

    // Duplicate examination state (see PdfMerger_duplicates.cpp)
    FingerprintTable fingerprints;
    // Body lengths (and generations) of the objects that may stand for
    // another, whether their fingerprint is taken yet or pending.
    std::unordered_set<uint64_t> writtenBodyLengths;
    // First-input objects of long bodies whose fingerprint is not taken yet,
    // by bodyLengthKey.
    std::unordered_map<uint64_t, std::vector<int32_t>> pendingFingerprints;
    std::vector<DuplicateSummary> summaries;
    std::vector<SummaryReference> summaryReferences;
    std::vector<int32_t> examinationDepth;
    std::vector<int32_t> failedAt[2];
    std::vector<uint8_t> everFailed;
    int32_t failureEpoch = 0;

    // The job's own files, closed with the job on every path.
    std::string firstPath;
    std::string secondPath;
    InputFile inputFile1;
    InputFile inputFile2;
    OutputFile outputFile;
    FILE* temporaryFile = nullptr; // created exclusively, handed to outputFile
    bool partialOutput = false;    // the two-input form's output file, opened by this job
    std::string problemText;
};

#endif
