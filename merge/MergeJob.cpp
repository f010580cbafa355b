#include "MergeJob.h"

#include "CPdfException.h"
#include "DuplicateDetector.h"
#include "FileSystem.h"
#include "FormatMessage.h"
#include "JobConsole.h"
#include "MergeMessages.h"
#include "OutlineJoin.h"
#include "RenumberedCopy.h"
#include "Renumbering.h"
#include "Utf8Paths.h"

#include <cerrno>

MergeJob::MergeJob(const MergeRequest& request, JobConsole& console)
    : request(request), console(console)
{
}

MergeJob::~MergeJob()
{
    close();
}

void MergeJob::close()
{
    output.abandon();
    first.close();
    second.close();
}

void MergeJob::runMerge(const std::string& outputPath, FileHandle temporary)
{
    openInputs(outputPath, std::move(temporary));
    findJoinedParts();
    documentParts.findParts(first, second, output, catalog);
    output.writeHeader(first, second);
    mergeOutlines(first, second, *numbering, output, catalog);
    catalog.write(first, output);
    ObjectText pagesRoot;
    writeFirstInput(pagesRoot);
    duplicates->matchDuplicates(second, *numbering, console, documentParts.sweepWatcher());
    writeSecondInput();
    pageTree.writeMergedPagesRoot(pagesRoot, first, second, *numbering, output);
    documentParts.writeJoinedParts(*numbering, output);
    output.finish(first.rootNumber(), first.rootGeneration(), first.infoNumber(),
                  first.infoGeneration());
}

void MergeJob::openInputs(const std::string& outputPath, FileHandle temporary)
{
    first.open(request.first, request.password);
    second.open(request.second, request.password);

    console.printProgress(MergeMessages::AppendingFile);
    if (request.isInPlace()) {
        console.printProgress(formatMessage(MergeMessages::ToOutputFile, request.second.c_str(),
                                            request.first.c_str()));
    } else {
        console.printProgress(formatMessage(MergeMessages::FirstAndFile, request.first.c_str()));
        console.printProgress(
            formatMessage(MergeMessages::ToOutputFile, request.second.c_str(), outputPath.c_str()));
    }
    for (const MergeInput* input : {&first, &second}) {
        if (input->wasRepaired()) {
            console.printProgress(formatMessage(MergeMessages::RepairedFile, input->path().c_str()));
        }
    }

    if (!temporary) {
        errno = 0;
        temporary.reset(Utf8Paths::openFile(outputPath, "wb"));
        if (!temporary) {
            throw CPdfException(
                formatMessage(MergeMessages::FileOutputError, outputPath.c_str(), errno));
        }
        // A job that fails from here on leaves no partial output behind;
        // only a plain file is removed, never a device such as /dev/null.
        openedOutput = FileSystem::isRegularFile(temporary.get());
    }
    output.begin(temporary.release(), outputPath);
    console.printProgress(MergeMessages::Processing);
}

// The parts of both documents that the joins edit, found before anything
// of the inputs is written.
void MergeJob::findJoinedParts()
{
    if (first.count() < 1 || second.count() < 1) {
        throw CPdfException(formatMessage(MergeMessages::NoPageTree,
                                          (first.count() < 1 ? first : second).path().c_str()));
    }
    output.startTable(static_cast<size_t>(first.count()) + second.count() - 1);
    numbering = std::make_unique<Renumbering>(first.count(), second.count());
    duplicates = std::make_unique<DuplicateDetector>(first);
    first.findOutline();
    second.findOutline();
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
        // The output is not encrypted: the encryption dictionary is left out.
        if (n == first.encryptionDictionaryNumber() || !first.readObjectText(n, text)) {
            continue;
        }
        if (n == pageTree.firstRoot()) {
            // Written after both inputs, with the second root added as a kid.
            std::swap(pagesRoot, text);
            pagesRootRead = true;
            continue;
        }
        // Its members are Compressed entries and come as objects of their own.
        if (isObjectStream(text)) {
            continue;
        }
        output.place(n, text.header.generation);
        output.write(text.bytes);
        if (!rewritesFirstObject(n)) {
            duplicates->recordWritten(n, text);
        }
    }
    if (!pagesRootRead) {
        throw CPdfException(
            formatMessage(MergeMessages::PageTreeRootUnusable, first.path().c_str()));
    }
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
        if (!second.readObjectText(n, text) || isObjectStream(text)) {
            continue;
        }
        console.countSearch();
        copySecondObject(text, n);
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
    if (!second.readObjectText(n, text) || isObjectStream(text)) {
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

bool MergeJob::isObjectStream(const ObjectText& text)
{
    console.countSearch();
    return text.isObjectStream();
}
