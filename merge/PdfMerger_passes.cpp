// The merge proper: open both inputs, write the header, the joined outlines,
// every first-input object, every second-input object renumbered (less the
// duplicates), the merged page tree root, and the table and trailer.
#include "PdfMerger.h"

#include "CPdfException.h"
#include "FileSystem.h"
#include "FormatMessage.h"
#include "MergeMessages.h"

#include <cerrno>
#include <cstring>

void PdfMerger::openInputs(const char* first, const char* second, const std::string& outputPath)
{
    firstPath = first;
    secondPath = second;
    firstReader.open(first);
    firstXref = firstReader.xref;
    firstEntries = &firstXref->entries();
    firstRoot = firstXref->rootNum;
    firstInfo = firstXref->infoNum;
    secondReader.open(second);
    secondXref = secondReader.xref;
    secondEntries = &secondXref->entries();
    secondRoot = secondXref->rootNum;
    secondInfo = secondXref->infoNum;

    printProgress(MergeMessages::AppendingFile);
    if (outputPath.compare(0, std::strlen(MergeMessages::TemporaryPrefix),
                           MergeMessages::TemporaryPrefix) == 0 &&
        temporaryFile != nullptr) {
        printProgress(formatMessage(MergeMessages::ToOutputFile, second, first));
    } else {
        printProgress(formatMessage(MergeMessages::FirstAndFile, first));
        printProgress(formatMessage(MergeMessages::ToOutputFile, second, outputPath.c_str()));
    }

    if (!inputFile1.open(first)) {
        fail(formatMessage(MergeMessages::File1OpenError, first, inputFile1.errorNumber));
    }
    if (!inputFile2.open(second)) {
        fail(formatMessage(MergeMessages::File2OpenError, second, inputFile2.errorNumber));
    }
    FILE* output = temporaryFile;
    temporaryFile = nullptr;
    if (output == nullptr) {
        errno = 0;
        output = std::fopen(outputPath.c_str(), "wb");
        if (output == nullptr) {
            fail(formatMessage(MergeMessages::FileOutputError, outputPath.c_str(), errno));
        }
        // A job that fails from here on leaves no partial output behind;
        // only a plain file is removed, never a device such as /dev/null.
        partialOutput = FileSystem::isRegularFile(output);
    }
    outputFile.adopt(output, outputPath);
    printProgress(MergeMessages::Processing);
}

void PdfMerger::writeFirstInput()
{
    ObjectText text;
    ObjectText pagesRoot;
    bool pagesRootRead = false;
    for (int32_t n = 1; n < count1; ++n) {
        OutputEntry& entry = outputEntries[n];
        if (entry.offset != OutputEntry::NotPlaced) {
            continue;
        }
        entry.offset = outputFile.position();
        if (!readObjectText(inputFile1, n, firstXref, *firstEntries, text)) {
            entry.inUse = 0;
            continue;
        }
        if (n == firstPagesRoot) {
            // Written after both passes, with the second root added as a kid.
            pagesRoot.bytes.swap(text.bytes);
            pagesRoot.header = text.header;
            pagesRoot.head = text.head;
            pagesRootRead = true;
            entry.inUse = 1;
            continue;
        }
        if (isObjectStream(text)) {
            // Its members are Compressed entries and come as objects of their own.
            entry.inUse = 0;
            continue;
        }
        outputFile.write(text.bytes);
        entry.inUse = 1;
        entry.generation = text.header.generation;
        // An object written again changed (the root's indirect count or kids)
        // must not stand for a second-input object.
        if (n != firstCountObject && n != firstKidsObject) {
            recordFingerprint(n, text);
        }
    }
    if (!pagesRootRead) {
        fail(formatMessage(MergeMessages::PageTreeRootUnusable, firstPath.c_str()));
    }
    matchDuplicates();
    writeSecondInput();
    writeMergedPagesRoot(pagesRoot);
}

void PdfMerger::writeSecondInput()
{
    ObjectText text;
    for (int32_t n = 1; n < count2; ++n) {
        OutputEntry& entry = outputEntries[n + numberShift];
        if (entry.offset != OutputEntry::NotPlaced) {
            continue;
        }
        entry.offset = outputFile.position();
        if ((*secondEntries)[n].kind == XrefEntryKind::Free || n == secondRoot || n == secondInfo ||
            replacements[n].replaced != 0) {
            entry.inUse = 0;
            continue;
        }
        if (!readObjectText(inputFile2, n, secondXref, *secondEntries, text) ||
            isObjectStream(text)) {
            entry.inUse = 0;
            continue;
        }
        findInText(text.data(), 0, 0, "stream"); // counts toward the progress dots
        entry.inUse = 1;
        copyRenumbered(text, n);
    }
    writeJoinedSecondInfo();
}

// The second input's Info dictionary is left out, since the output keeps the
// first's. An object that is the Info dictionary and also a part that the
// join refers to (the page tree root, the outline root or its first or last
// item) is written after all, at the end of the pass, so that the joined
// page tree and outline do not lose it.
void PdfMerger::writeJoinedSecondInfo()
{
    int32_t n = secondInfo;
    if (n <= 0 || n >= count2 || n == secondRoot ||
        (*secondEntries)[n].kind == XrefEntryKind::Free || replacements[n].replaced != 0) {
        return;
    }
    if (n != secondPagesRoot && n != secondOutlines && n != firstSecond && n != lastSecond) {
        return;
    }
    ObjectText text;
    if (!readObjectText(inputFile2, n, secondXref, *secondEntries, text) || isObjectStream(text)) {
        return;
    }
    outputEntries[n + numberShift].inUse = 1;
    copyRenumbered(text, n);
}

void PdfMerger::closeAll()
{
    inputFile1.close();
    inputFile2.close();
    outputFile.abandon();
    if (temporaryFile != nullptr) {
        std::fclose(temporaryFile);
        temporaryFile = nullptr;
    }
    firstReader.close();
    secondReader.close();
    firstXref = secondXref = nullptr;
    firstEntries = secondEntries = nullptr;
}

void PdfMerger::runMerge(const char* first, const char* second, const std::string& outputPath)
{
    openInputs(first, second, outputPath);
    count1 = static_cast<int32_t>(firstEntries->size());
    count2 = static_cast<int32_t>(secondEntries->size());
    if (count1 < 1 || count2 < 1) {
        fail(formatMessage(MergeMessages::NoPageTree, count1 < 1 ? first : second));
    }
    outputEntries.assign(static_cast<size_t>(count1) + count2 - 1, OutputEntry());
    fingerprints.clear();
    writtenBodyLengths.clear();
    pendingFingerprints.clear();
    writeHeader();
    numberShift = count1 - 1;
    mergeOutlines();
    findPageTreeRoots();
    writeFirstInput();
    uint64_t xrefOffset = outputFile.position();
    writeXrefTable();
    writeTrailer(xrefOffset);
    inputFile1.close();
    inputFile2.close();
    firstReader.close();
    secondReader.close();
    outputFile.close();
    firstXref = secondXref = nullptr;
    firstEntries = secondEntries = nullptr;
}
