#include "job/MergeJob.h"

#include "CPdfException.h"
#include "FormatMessage.h"
#include "TaskPool.h"
#include "duplicates/DuplicateDetector.h"
#include "io/RenumberedCopy.h"
#include "io/Renumbering.h"
#include "job/JoinedOutput.h"
#include "job/OutputTarget.h"
#include "messages/JobConsole.h"
#include "messages/MergeMessages.h"
#include "parts/InputShaping.h"
#include "parts/OutlineJoin.h"

#include <algorithm>
#include <cstdint>
#include <exception>

MergeJob::MergeJob(const MergeRequest& request, JobConsole& console)
    : request(request), console(console), first(ownFirst), output(ownOutput), catalog(ownCatalog),
      documentParts(ownParts)
{
}

MergeJob::MergeJob(const MergeRequest& request, JobConsole& console, JoinedOutput& list)
    : request(request), console(console), first(list.joinFirst()), output(list.output()),
      list(&list), catalog(list.catalog()), documentParts(list.parts())
{
}

MergeJob::~MergeJob()
{
    close();
}

void MergeJob::close()
{
    // A list's output and its output so far are the list's to close.
    if (list == nullptr) {
        output.abandon();
    }
    ownFirst.close();
    second.close();
}

void MergeJob::runMerge(OutputTarget& target)
{
    openInputs(target);
    findJoinedParts(false);
    documentParts.join(first, second);
    documentParts.number(DocumentPartsJoin::Parts::All, *numbering, output, catalog);
    output.writeHeader(first, second);
    joinOutlines(first, second, *numbering, output, catalog);
    catalog.write(first, output);
    ObjectText pagesRoot;
    writeFirstInput(pagesRoot);
    matchAndWriteSecondInput();
    pageTree.writeJoinedRoot(pagesRoot, first, {PageTreeJoin::secondRootKid(second, *numbering)},
                             output);
    documentParts.writeJoinedParts(DocumentPartsJoin::Parts::All, *numbering, output);
    output.finish(first.rootNumber(), first.rootGeneration(), first.infoNumber(),
                  first.infoGeneration());
}

// Opens the input that request.second names, shaped as the request asks.
void MergeJob::openShaped(MergeInput& input)
{
    input.open(request.second, request.password);
    if (request.shape.active()) {
        ShapeReport ignored;
        shapeInput(input, request.shape, report != nullptr ? report->shape : ignored);
    }
}

void MergeJob::fillReport(MergeInput& input)
{
    if (report == nullptr) {
        return;
    }
    report->pages = input.pageCount();
    report->repaired = input.wasRepaired();
    report->decrypted = input.isEncrypted();
    if (&input == &second) {
        for (const DocumentPartsJoin::Rename& rename : documentParts.renames()) {
            report->renamed.push_back(InputReport::Rename{rename.kind, rename.from, rename.to});
        }
        report->partsLeftOut = documentParts.partsLeftOut();
        report->sharedObjects = duplicates->lastShared().objects;
        report->sharedBytes = duplicates->lastShared().bytes;
    }
    report->partsLeftOut.insert(report->partsLeftOut.end(), report->shape.partsLeftOut.begin(),
                                report->shape.partsLeftOut.end());
}

void MergeJob::printAppending()
{
    console.printProgress(MergeMessages::AppendingFile);
    if (request.isInPlace()) {
        console.printProgress(formatMessage(MergeMessages::ToOutputFile, request.second.c_str(),
                                            request.first.c_str()));
    } else {
        console.printProgress(formatMessage(MergeMessages::FirstAndFile, request.first.c_str()));
        console.printProgress(formatMessage(MergeMessages::ToOutputFile, request.second.c_str(),
                                            request.output.c_str()));
    }
    for (const MergeInput* input : {&first, &second}) {
        if (input->wasRepaired()) {
            console.printProgress(formatMessage(MergeMessages::RepairedFile, input->path().c_str()));
        }
    }
}

void MergeJob::openInputs(OutputTarget& target)
{
    // The two inputs are opened at once where a processor is spare: each is
    // a reader of its own. The first's failure is the one told, as when the
    // second is opened after it.
    std::exception_ptr secondFailure;
    {
        TaskPool opening(std::min<size_t>(TaskPool::spareProcessors(), 1));
        std::shared_ptr<TaskPool::Task> openingSecond = opening.submit([this, &secondFailure] {
            try {
                second.open(request.second, request.password);
            } catch (...) {
                secondFailure = std::current_exception();
            }
        });
        first.open(request.first, request.password);
        opening.wait(*openingSecond);
    }
    if (secondFailure) {
        std::rethrow_exception(secondFailure);
    }
    printAppending();

    FileHandle file = target.open();
    output.begin(file.release(), target.path());
    if (request.compact) {
        output.setCompact();
    }
    console.printProgress(MergeMessages::Processing);
}

// The parts of both documents that the joins edit, found before anything
// of the inputs is written.
void MergeJob::findJoinedParts(bool continuing)
{
    if (first.count() < 1 || second.count() < 1) {
        throw CPdfException(formatMessage(MergeMessages::NoPageTree,
                                          (first.count() < 1 ? first : second).path().c_str()));
    }
    if (continuing) {
        // The output so far is the first input: its table grows by the second's.
        output.addObjects(second.count() - 1);
    } else {
        output.startTable(static_cast<size_t>(first.count()) + second.count() - 1);
    }
    numbering = std::make_unique<Renumbering>(first.count(), second.count());
    if (list == nullptr) {
        ownDuplicates = std::make_unique<DuplicateDetector>(first);
        duplicates = ownDuplicates.get();
    } else {
        duplicates = &list->duplicates();
    }
    second.findOutline();
    if (continuing) {
        // The first root, its outline and parts are the list's, found by its first join.
        pageTree = list->pageTree();
        pageTree.findSecondRoot(second);
        // The parts joins walk the pages of the output so far from there.
        first.findPagesRoot();
        return;
    }
    first.findOutline();
    pageTree.findPageTreeRoots(first, second);
}

void MergeJob::writeFirstInput(ObjectText& pagesRoot)
{
    ObjectText text;
    bool pagesRootRead = false;
    for (int32_t n = 1; n < first.count(); ++n) {
        if (output.isPlaced(n)) {
            continue;
        }
        output.placeUnused(n);
        // The page tree root's indirect count and kids are written changed
        // with it. A compact output writes them only then: a first copy in
        // an object stream would stand there beside the one its entry names.
        if (output.isCompact() && pageTree.rewrites(n)) {
            continue;
        }
        // The output is not encrypted: the encryption dictionary is left out.
        // The page tree root is edited whole when it is written.
        StreamData streamData =
            n == pageTree.firstRoot() ? StreamData::InMemory : StreamData::MayStayInFile;
        if (n == first.encryptionDictionaryNumber() ||
            !first.readObjectText(n, text, nullptr, streamData)) {
            continue;
        }
        if (n == pageTree.firstRoot()) {
            // Written after both inputs, with the second root added as a kid.
            std::swap(pagesRoot, text);
            pagesRootRead = true;
            continue;
        }
        // Looking at the object's text is the pass's work toward the progress dots.
        console.countSearch();
        // Its members are Compressed entries and come as objects of their own.
        if (text.isObjectStream()) {
            continue;
        }
        output.place(n, text.header.generation);
        output.writeObjectText(text);
        if (!rewritesFirstObject(n)) {
            duplicates->recordWritten(n, text);
        }
    }
    if (!pagesRootRead) {
        throw CPdfException(
            formatMessage(MergeMessages::PageTreeRootUnusable, first.path().c_str()));
    }
}

// The second input is read twice, for the comparison and for the copy; the
// texts of its object-stream members are scanned only the first time.
void MergeJob::matchAndWriteSecondInput()
{
    second.keepMemberHeads();
    duplicates->matchDuplicates(second, *numbering, console, documentParts.sweepWatcher());
    writeSecondInput();
    second.forgetMemberHeads();
}

void MergeJob::writeSecondInput()
{
    ObjectText text;
    int32_t shift = numbering->shift();
    for (int32_t n = 1; n < second.count(); ++n) {
        if (output.isPlaced(n + shift)) {
            continue;
        }
        output.placeUnused(n + shift);
        // The second catalog and Info are left out: the output keeps the
        // first's; and so is the encryption dictionary: the output is not encrypted.
        if (second.isFree(n) || n == second.rootNumber() || n == second.infoNumber() ||
            n == second.encryptionDictionaryNumber() || numbering->isReplaced(n)) {
            continue;
        }
        if (!second.readObjectText(n, text, nullptr, StreamData::MayStayInFile)) {
            continue;
        }
        console.countSearch();
        if (!text.isObjectStream()) {
            copySecondObject(text, n);
        }
    }
    writeJoinedSecondInfo();
}

// An object that is the second input's Info dictionary and also a part that
// the join refers to (the page tree root, the outline root or its first or
// last item) is written after all, at the end of the pass, so that the
// joined page tree and outline do not lose it.
void MergeJob::writeJoinedSecondInfo()
{
    int32_t n = second.infoNumber();
    if (n <= 0 || n >= second.count() || n == second.rootNumber() || second.isFree(n) ||
        numbering->isReplaced(n)) {
        return;
    }
    const OutlineEnds& outline = second.findOutline();
    if (n != second.pagesRoot() && n != outline.root && n != outline.firstItem &&
        n != outline.lastItem) {
        return;
    }
    ObjectText text;
    if (!second.readObjectText(n, text, nullptr, StreamData::MayStayInFile) ||
        text.isObjectStream()) {
        return;
    }
    copySecondObject(text, n);
}

void MergeJob::copySecondObject(const ObjectText& text, int32_t n)
{
    copyRenumbered(text, n, *numbering, pageTree.parentLink(), output,
                   documentParts.secondInputEdits().editsOf(n));
}

// An object written again changed (the page tree root's indirect count or
// kids, the catalog) must not stand for a second-input object.
bool MergeJob::rewritesFirstObject(int32_t n) const
{
    return pageTree.rewrites(n) || catalog.rewrites(n);
}
