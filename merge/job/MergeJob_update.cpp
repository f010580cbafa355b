// MergeJob: an in-place append written as an update of the target. Its
// objects follow the target's bytes: the second input's, numbered past the
// target's, then the target objects the join changes, under their own
// numbers, then the section that names them. Every object comes after the
// objects it refers to that the update writes, and the catalog, which
// reaches them all, comes last of them: the pages root after the second
// input's page tree, the outline items after its items, the joined parts
// after what they name. The target's objects are not read except for what
// the join changes and what duplicate detection compares (TargetObjects).
#include "job/MergeJob.h"

#include "CPdfException.h"
#include "FormatMessage.h"
#include "duplicates/DuplicateDetector.h"
#include "duplicates/TargetObjects.h"
#include "io/Renumbering.h"
#include "job/UpdateTarget.h"
#include "messages/JobConsole.h"
#include "messages/MergeMessages.h"
#include "parts/OutlineJoin.h"

bool MergeJob::openForUpdate()
{
    if (UpdateTarget::openTarget(first, request.first, request.password)) {
        return true;
    }
    close();
    return false;
}

void MergeJob::runUpdate(UpdateTarget& target)
{
    second.open(request.second, request.password);
    printAppending();
    UpdateBase base = UpdateTarget::baseOf(first);
    FileHandle file = target.open(base.fileLength);
    output.beginUpdate(file.release(), target.path(), base);
    console.printProgress(MergeMessages::Processing);

    findJoinedParts(false);
    documentParts.join(first, second);
    documentParts.number(DocumentPartsJoin::Parts::All, *numbering, output, catalog);
    std::string version = MergeOutput::raisedVersion(first, MergeOutput::versionOf(second));
    if (!version.empty()) {
        catalog.setValue("/Version", version);
    }
    TargetObjects targetObjects(first);
    duplicates->compareTarget(targetObjects);
    revokeRewrittenTargetObjects();
    matchAndWriteSecondInput();
    documentParts.writeJoinedParts(DocumentPartsJoin::Parts::All, *numbering, output);
    ObjectText pagesRoot;
    if (!first.readObjectText(pageTree.firstRoot(), pagesRoot)) {
        throw CPdfException(
            formatMessage(MergeMessages::PageTreeRootUnusable, first.path().c_str()));
    }
    pageTree.writeJoinedRoot(pagesRoot, first, {PageTreeJoin::secondRootKid(second, *numbering)},
                             output);
    joinOutlines(first, second, *numbering, output, catalog);
    catalog.write(first, output);
    output.finishUpdate(first.rootNumber(), first.rootGeneration(), first.infoNumber(),
                        first.infoGeneration());
    target.keep();
}

// The target objects the update writes again stand for no second-input
// object, as they are left out of what a rewrite compares: the pages root
// and its indirect count and kids, the catalog and the objects joined in
// place when they are edited (the catalog also to name the second input's
// outline), and the outline items the outline join edits.
void MergeJob::revokeRewrittenTargetObjects()
{
    int32_t root = pageTree.firstRoot();
    std::vector<int32_t> rewritten = {root, first.referenceIn(root, "Count"),
                                      first.referenceIn(root, "Kids")};
    const OutlineEnds& outline = first.findOutline();
    bool outlineJoined = second.findOutline().root != 0;
    if (outlineJoined && outline.root == 0) {
        rewritten.push_back(first.rootNumber());
    }
    for (int32_t n : catalog.editedObjects(first)) {
        rewritten.push_back(n);
    }
    if (outlineJoined && outline.root != 0) {
        rewritten.push_back(outline.root);
        rewritten.push_back(outline.lastItem);
    }
    for (int32_t n : rewritten) {
        if (n > 0) {
            duplicates->revoke(n);
        }
    }
}
