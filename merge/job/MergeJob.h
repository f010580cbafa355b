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

#include "duplicates/DuplicateDetector.h"
#include "io/MergeInput.h"
#include "io/MergeOutput.h"
#include "job/JobReport.h"
#include "job/MergeRequest.h"
#include "parts/CatalogEdits.h"
#include "parts/DocumentPartsJoin.h"
#include "parts/PageTreeJoin.h"

#include <memory>
#include <string>

class JobConsole;
class JoinedOutput;
struct ListStep;
class OutputTarget;
class Renumbering;
class UpdateTarget;

class MergeJob
{
public:
    MergeJob(const MergeRequest& request, JobConsole& console);
    // The join of one file of a list into its output (runListStep).
    MergeJob(const MergeRequest& request, JobConsole& console, JoinedOutput& list);
    ~MergeJob();
    MergeJob(const MergeJob&) = delete;
    MergeJob& operator=(const MergeJob&) = delete;

    // Writes the join to the file of target, made and opened once both
    // inputs are read. Throws CPdfException on any failure.
    void runMerge(OutputTarget& target);

    // An in-place append as an update of the target (MergeJob_update.cpp).
    // openForUpdate opens the target and tells whether it takes one: false
    // for a target whose cross-reference data needed repair (or whose
    // objects that the update reads do not hold up), an encrypted target,
    // and one whose newest section cannot be continued; the job is then
    // closed and the whole rewrite (runMerge) takes it. runUpdate writes the
    // update after the target's bytes; on a failure the target is for the
    // caller to cut back (UpdateTarget).
    bool openForUpdate();
    void runUpdate(UpdateTarget& target);

    // One file of a list (request.second) joined into the list's output
    // (MergeJob_list.cpp): the list's first join reads its first input,
    // later ones the output so far. It copies the file's objects and joins
    // its parts and outline in memory; what the joins change of the objects
    // written before (pages root, outline root, catalog, the names, form
    // and labels joined) the list writes once, after its last file. Returns
    // what it placed; throws CPdfException, and what it wrote is then the
    // list's to take back.
    ListStep runListStep();

    // The first input of a list that makes a new output, written alone
    // (request.second; request.first is the output it starts): its pages
    // root is written as it is, and again with the kids that later files'
    // joins add when the list ends.
    ListStep runListStart();

    // The job fills report with what it did to its input (request.second).
    void reportTo(InputReport* inputReport) { report = inputReport; }

    // Closes every file of the job (also done when it goes).
    void close();

private:
    void openInputs(OutputTarget& target);
    void printAppending();
    void openShaped(MergeInput& input);
    void fillReport(MergeInput& input);
    void findJoinedParts(bool continuing);
    // MergeJob_list.cpp
    void startList();
    void recordPreviousStep();
    void revokeOutlineItems();
    void writeFirstInput(ObjectText& pagesRoot);
    void matchAndWriteSecondInput();
    void writeSecondInput();
    void writeJoinedSecondInfo();
    void copySecondObject(const ObjectText& text, int32_t n);
    // First-input objects that are written again changed: none may stand
    // for a second-input object.
    bool rewritesFirstObject(int32_t n) const;
    // MergeJob_update.cpp
    void revokeRewrittenTargetObjects();

    const MergeRequest& request;
    JobConsole& console;
    MergeInput ownFirst;
    MergeInput second;
    MergeOutput ownOutput;
    // The job's own; in a list's joins the list's output, and from its
    // second join on the output so far as the first input.
    MergeInput& first;
    MergeOutput& output;
    JoinedOutput* list = nullptr;
    PageTreeJoin pageTree;
    CatalogEdits ownCatalog;
    DocumentPartsJoin ownParts;
    // The job's own, or the list's, which outlive its joins.
    CatalogEdits& catalog;
    DocumentPartsJoin& documentParts;
    std::unique_ptr<Renumbering> numbering;
    std::unique_ptr<DuplicateDetector> ownDuplicates;
    DuplicateDetector* duplicates = nullptr;
    InputReport* report = nullptr;
};

#endif
