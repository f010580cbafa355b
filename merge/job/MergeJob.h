// MergeJob: the join proper, from two opened inputs to the finished output
// file. It reads as the algorithm: open the inputs, find the parts that the
// page tree and outline joins edit, join the parts of the documents that
// hang from their catalogs, write the header, the edited outline items and
// the edited catalog, copy the first input's objects unchanged, find which
// of the second input's objects repeat one already written, copy the others
// renumbered (renamed where a joined part renamed something), write the
// joined page tree root and the joined catalog parts, then the
// cross-reference table and trailer. Every file the job opens belongs to it
// and closes with it.
#ifndef CORVEX_MERGE_JOB_MERGEJOB_H
#define CORVEX_MERGE_JOB_MERGEJOB_H

#include "io/MergeInput.h"
#include "io/MergeOutput.h"
#include "job/JobReport.h"
#include "job/ListJoinState.h"
#include "job/MergeRequest.h"
#include "parts/CatalogEdits.h"
#include "parts/DocumentPartsJoin.h"
#include "parts/PageTreeJoin.h"

#include <memory>
#include <string>

class JobConsole;
class OutputTarget;
class Renumbering;

class MergeJob
{
public:
    MergeJob(const MergeRequest& request, JobConsole& console);
    // A job of a list (runListStep).
    MergeJob(const MergeRequest& request, JobConsole& console, ListJoinState& list);
    ~MergeJob();
    MergeJob(const MergeJob&) = delete;
    MergeJob& operator=(const MergeJob&) = delete;

    // Writes the join to the file of target, made and opened once both
    // inputs are read. Throws CPdfException on any failure.
    void runMerge(OutputTarget& target);

    // One file of a list appended in place (request.second to the target
    // request.first) into the list's shared output: the list's first join
    // reads the target, later ones the output so far. Objects that later
    // files' joins edit are written as in the pairwise join, except the
    // first pages root, which only the list's first join writes here (the
    // list writes it again after its last file). Throws
    // CPdfException; what it wrote is then the list's to take back.
    void runListStep();

    // The first input of a list that makes a new output, written alone
    // (request.second; request.first is the output it starts): its pages
    // root is written as it is, and again with the kids that later files'
    // joins add when the list ends.
    void runListStart();

    // The job fills report with what it did to its input (request.second).
    void reportTo(InputReport* inputReport) { report = inputReport; }

    // Closes every file of the job (also done when it goes).
    void close();

private:
    void openInputs(OutputTarget& target);
    void printAppending();
    void openShaped(MergeInput& input);
    void keepListState(int64_t addedPages);
    void fillReport(MergeInput& input);
    void findJoinedParts(bool continuing);
    void recordPreviousStep();
    void writeFirstInput(ObjectText& pagesRoot);
    void matchAndWriteSecondInput();
    void writeSecondInput();
    void writeJoinedSecondInfo();
    void copySecondObject(const ObjectText& text, int32_t n);
    // First-input objects that are written again changed: none may stand
    // for a second-input object.
    bool rewritesFirstObject(int32_t n) const;

    const MergeRequest& request;
    JobConsole& console;
    MergeInput ownFirst;
    MergeInput second;
    MergeOutput ownOutput;
    // The job's own; in a list's joins the list's output, and from its
    // second join on the output so far as the first input.
    MergeInput& first;
    MergeOutput& output;
    ListJoinState* list = nullptr;
    PageTreeJoin pageTree;
    CatalogEdits catalog;
    DocumentPartsJoin documentParts;
    std::unique_ptr<Renumbering> numbering;
    std::unique_ptr<DuplicateDetector> ownDuplicates;
    DuplicateDetector* duplicates = nullptr;
    InputReport* report = nullptr;
};

#endif
