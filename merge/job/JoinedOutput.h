// JoinedOutput: the output that a join of many files writes in one pass,
// the one owner of all that the joins of its files share: the output (its
// file and table), the output so far read back as the first input of each
// file's join, the page count so far, the duplicate detector that knows
// every object written, the first page tree root and the kids the joins add
// to it, the document parts joined so far, the outline's ends and the
// catalog's edits. A file's join (MergeJob::runListStep) copies that file's
// objects and returns what it placed (ListStep); the owner takes that in
// (add). After the last file it writes what every join changes, once
// (finish): the joined parts, the pages root, the outline items and the
// catalog, then the cross-reference; so each file costs its own objects and
// parts only, however long the list.
//
// The output starts from its first input in one of two ways: as an update
// of that file, written after its bytes, which stay as they are (an in-place
// target that takes one), or as a new file made of the first input's
// objects and the joins (a target rewritten whole, or the OUTPUT of a join
// of many files). In an update, the objects written before finish all have
// numbers of their own, past the first input's: the file means what it
// meant until the update's section names them.
#ifndef CORVEX_MERGE_JOB_JOINEDOUTPUT_H
#define CORVEX_MERGE_JOB_JOINEDOUTPUT_H

#include "duplicates/DuplicateDetector.h"
#include "duplicates/TargetObjects.h"
#include "io/MergeInput.h"
#include "io/MergeOutput.h"
#include "parts/CatalogEdits.h"
#include "parts/DocumentPartsJoin.h"
#include "parts/OutlineJoin.h"
#include "parts/PageTreeJoin.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What one file's join placed, handed to the output that holds it.
struct ListStep
{
    PageTreeKid kid;             // the file's page tree root, a kid of the first root
                                 // (none for a new output's first file, written alone)
    std::vector<int32_t> placed; // the entries it placed (MergeOutput::stepNumbers)
    int32_t firstCount = 0;      // the table of its first input: numbers from here are its own
    int64_t firstPages = 0;      // the pages of its first input
    PdfVersion version;          // the file's header version
};

class JoinedOutput
{
public:
    enum class Form
    {
        Update,  // written after the first input's bytes
        NewFile, // a new file made of the first input's objects and the joins
    };

    JoinedOutput() = default;
    JoinedOutput(const JoinedOutput&) = delete;
    JoinedOutput& operator=(const JoinedOutput&) = delete;

    // The first input, opened: an update's as it stands (MergeJob::
    // openForUpdate tells whether it takes one), a new file's as any input.
    // Then the file the output goes to, opened by the frame: an update's
    // at the first input's end, a new file's empty (path: the name its
    // writes are reported under; filePath: the file, when another).
    MergeInput& firstInput() { return first; }
    void beginUpdate(FILE* file, const std::string& path);
    void beginNewFile(FILE* file, const std::string& path, const std::string& filePath);

    Form form() const { return outputForm; }
    bool isUpdate() const { return outputForm == Form::Update; }
    // Whether the first file's join is done: the next join's first input is
    // the output so far.
    bool started() const { return joinsDone > 0; }
    // The first input of the next join.
    MergeInput& joinFirst() { return started() && !isUpdate() ? written : first; }
    MergeOutput& output() { return out; }
    DuplicateDetector& duplicates();
    TargetObjects* targetObjects() { return target.get(); }
    DocumentPartsJoin& parts() { return documentParts; }
    CatalogEdits& catalog() { return catalogEdits; }
    ListOutline& outline() { return outlineEnds; }
    PageTreeJoin& pageTree() { return firstPageTree; }
    // The first input's pages root as read, written with the kids after the
    // last file.
    ObjectText& pagesRoot() { return rootText; }
    // Objects the join before added, which the next join records as
    // written before it compares its duplicates.
    std::vector<int32_t>& toRecord() { return added; }
    // Numbers from this one on are the joins' own (in an update, all but
    // the first input's).
    int32_t firstNewNumber() const { return newNumbers; }
    int64_t pageCount() const { return pages; }

    // After a file's join is through.
    void add(const ListStep& step);
    // A new output's first file failed: the output starts again from the
    // next (the frame has cut off what it wrote).
    void restart();
    // After the last file: the objects every join changes and the
    // cross-reference, then the file is closed. Throws CPdfException.
    void finish();
    // Closes every file without writing more (after a failure).
    void close();

private:
    void readBackNewFile();
    void placeWritten(const std::vector<int32_t>& numbers);
    void showEditedObjects();

    Form outputForm = Form::NewFile;
    MergeInput first;
    MergeInput written; // a new file's output so far, open once the first join is done
    MergeOutput out;
    std::string writtenPath;
    std::unique_ptr<DuplicateDetector> detector;
    std::unique_ptr<TargetObjects> target;
    DocumentPartsJoin documentParts;
    CatalogEdits catalogEdits;
    ListOutline outlineEnds;
    PageTreeJoin firstPageTree;
    ObjectText rootText;
    std::vector<PageTreeKid> kids;
    std::vector<int32_t> added;
    PdfVersion highestVersion;
    int32_t newNumbers = 1;
    int64_t pages = 0;
    int joinsDone = 0;
};

#endif
