// MergeJob: the join of one file of a list into the list's output
// (JoinedOutput). It is the pairwise join but for what every join of the
// list changes of the objects written before it: the first pages root, the
// outline root and the first input's last item, the catalog and the names,
// form and labels joined, which the list writes once after its last file.
// So a join writes objects of the file's own numbers only, a list's last
// item of the chain so far when the file's outline follows it, and the
// document parts it joins and writes itself (DocumentPartsJoin::Parts::
// OfTheJoin), whose edits of the catalog the list shows the next join.
#include "job/MergeJob.h"

#include "CPdfException.h"
#include "FormatMessage.h"
#include "duplicates/DuplicateDetector.h"
#include "io/Renumbering.h"
#include "job/JoinedOutput.h"
#include "messages/JobConsole.h"
#include "messages/MergeMessages.h"
#include "parts/OutlineJoin.h"

ListStep MergeJob::runListStep()
{
    bool continuing = list->started();
    openShaped(second);
    printAppending();
    console.printProgress(MergeMessages::Processing);

    findJoinedParts(continuing);
    ListStep step;
    step.firstCount = first.count();
    step.firstPages = first.pageCount();
    step.version = MergeOutput::versionOf(second);
    documentParts.join(first, second);
    documentParts.number(DocumentPartsJoin::Parts::OfTheJoin, *numbering, output, catalog);
    if (!list->isUpdate()) {
        if (continuing) {
            output.raiseVersionFor(second);
        } else {
            output.writeHeader(first, second);
        }
    }
    if (continuing) {
        recordPreviousStep();
    } else {
        startList();
    }
    revokeOutlineItems();
    for (int32_t n : catalog.editedObjects(first)) {
        duplicates->revoke(n);
    }
    matchAndWriteSecondInput();
    documentParts.writeJoinedParts(DocumentPartsJoin::Parts::OfTheJoin, *numbering, output);
    fillReport(second);
    documentParts.keepValues(*numbering);
    joinListOutline(first, second, *numbering, list->firstNewNumber(), output, list->outline());
    step.kid = PageTreeJoin::secondRootKid(second, *numbering);
    step.placed = output.stepNumbers();
    return step;
}

ListStep MergeJob::runListStart()
{
    openShaped(first);
    console.printProgress(MergeMessages::AppendingFile);
    console.printProgress(formatMessage(MergeMessages::ToOutputFile, request.second.c_str(),
                                        request.first.c_str()));
    if (first.wasRepaired()) {
        console.printProgress(formatMessage(MergeMessages::RepairedFile, first.path().c_str()));
    }
    console.printProgress(MergeMessages::Processing);
    if (first.count() < 1) {
        throw CPdfException(formatMessage(MergeMessages::NoPageTree, first.path().c_str()));
    }
    output.startTable(static_cast<size_t>(first.count()));
    duplicates = &list->duplicates();
    pageTree.findFirstRoot(first);
    output.writeHeader(first, first);
    startList();
    fillReport(first);
    ListStep step;
    step.firstCount = first.count();
    step.firstPages = first.pageCount();
    step.version = MergeOutput::versionOf(first);
    step.placed = output.stepNumbers();
    return step;
}

// The list's first join: the first input's pages root and outline taken,
// and, for a new file, its objects written. The first input's objects that
// the list may write again stand for no second-input object.
void MergeJob::startList()
{
    list->pageTree() = pageTree;
    list->outline() = startListOutline(first);
    if (list->isUpdate()) {
        if (!first.readObjectText(pageTree.firstRoot(), list->pagesRoot())) {
            throw CPdfException(
                formatMessage(MergeMessages::PageTreeRootUnusable, first.path().c_str()));
        }
    } else {
        writeFirstInput(list->pagesRoot());
        // Written as it is too, for the joins that read the output so far
        // (the pages of a first input without a structure tree may carry
        // keys that a later tree's must pass).
        pageTree.writeJoinedRoot(list->pagesRoot(), first, {}, output);
    }
    int32_t root = pageTree.firstRoot();
    const OutlineEnds& outline = first.findOutline();
    for (int32_t n : {root, first.referenceIn(root, "Count"), first.referenceIn(root, "Kids"),
                      first.rootNumber(), outline.root, outline.lastItem}) {
        if (n > 0) {
            duplicates->revoke(n);
        }
    }
}

// The objects the join before added, recorded as the pairwise join records
// the first input's objects.
void MergeJob::recordPreviousStep()
{
    ObjectText text;
    for (int32_t n : list->toRecord()) {
        if (pageTree.rewrites(n) || catalog.rewrites(n) || !first.readObjectText(n, text) ||
            text.isObjectStream()) {
            continue;
        }
        duplicates->recordWritten(n, text);
    }
    list->toRecord().clear();
}

// The outline items this file's chain changes (the last item so far, and
// the root after the last file) stand for no object of it.
void MergeJob::revokeOutlineItems()
{
    const ListOutline& outline = list->outline();
    if (second.findOutline().root == 0 || outline.root.number == 0) {
        return;
    }
    duplicates->revoke(outline.lastItem.number);
    duplicates->revoke(outline.root.number);
}
