#include "parts/PageTreeJoin.h"

#include "CPdfException.h"
#include "FormatMessage.h"
#include "io/MergeInput.h"
#include "io/MergeOutput.h"
#include "io/Renumbering.h"
#include "messages/MergeMessages.h"

#include <string>
#include <initializer_list>
#include <vector>

using namespace ObjectTextScanner;

namespace {
// The first Regular token after the header of a text: the value of an
// integer object.
bool findIntegerValue(const ObjectText& text, Token& token, int32_t& value)
{
    size_t pos = text.header.objEnd;
    return nextToken(text.data(), text.size(), pos, token, true) &&
           tokenUnsigned(text.data(), token, value);
}

// Writes bytes[0, length) with " N G R " for each kid put before the "]" at
// index close.
void writeWithKids(MergeOutput& output, const char* bytes, size_t length, size_t close,
                   const std::vector<PageTreeKid>& kids)
{
    output.write(bytes, close);
    if (close == 0 || bytes[close - 1] != ' ') {
        output.writeText(" ");
    }
    for (const PageTreeKid& kid : kids) {
        output.writeReference(kid.number, kid.generation);
        output.writeText(" ");
    }
    output.write(bytes + close, length - close);
}
// The root's text with its direct /Count set to pageCount and its direct
// /Kids given the added kids, edited in file order.
void writeDirectValues(const std::string& bytes, const DictionaryEntry& count,
                       const DictionaryEntry& kids, int64_t pageCount,
                       const std::vector<PageTreeKid>& addedKids, MergeOutput& output)
{
    size_t countAt = count.isReference ? NotFound : count.valueBegin;
    size_t kidAt = kids.isReference ? NotFound : kids.valueEnd - 1;
    size_t cursor = 0;
    auto writeCount = [&]() {
        output.write(bytes.data() + cursor, countAt - cursor);
        output.writeNumber(pageCount);
        cursor = count.valueEnd;
    };
    auto writeKid = [&]() {
        writeWithKids(output, bytes.data() + cursor, kidAt - cursor, kidAt - cursor, addedKids);
        cursor = kidAt;
    };
    if (countAt != NotFound && (kidAt == NotFound || countAt < kidAt)) {
        writeCount();
        if (kidAt != NotFound) {
            writeKid();
        }
    } else {
        writeKid();
        if (countAt != NotFound) {
            writeCount();
        }
    }
    output.write(bytes.data() + cursor, bytes.size() - cursor);
}

} // namespace

namespace {
// Both roots must be there and count their pages: a second root that cannot
// be read would be joined as a tree without pages, its pages lost while the
// job reports success; and a count that is no page count would make the
// joined one wrong.
void checkRoots(std::initializer_list<MergeInput*> inputs)
{
    for (MergeInput* input : inputs) {
        if (input->findPagesRoot() == 0) {
            throw CPdfException(formatMessage(MergeMessages::NoPageTree, input->path().c_str()));
        }
    }
    for (MergeInput* input : inputs) {
        if (!input->pagesRootIsDictionary() || input->pageCount() < 0) {
            throw CPdfException(
                formatMessage(MergeMessages::PageTreeRootUnusable, input->path().c_str()));
        }
    }
}
} // namespace

void PageTreeJoin::findFirstRoot(MergeInput& first)
{
    checkRoots({&first});
    firstPagesRoot = first.pagesRoot();
    // No second root yet: the kids that later joins add get this parent.
    link = ParentLink{0, firstPagesRoot, first.entryGeneration(firstPagesRoot)};
    firstCountObject = first.referenceIn(firstPagesRoot, "Count");
    firstKidsObject = first.referenceIn(firstPagesRoot, "Kids");
}

void PageTreeJoin::findPageTreeRoots(MergeInput& first, MergeInput& second)
{
    checkRoots({&first, &second});
    firstPagesRoot = first.pagesRoot();
    link = ParentLink{second.pagesRoot(), firstPagesRoot, first.entryGeneration(firstPagesRoot)};
    firstCountObject = first.referenceIn(firstPagesRoot, "Count");
    firstKidsObject = first.referenceIn(firstPagesRoot, "Kids");
}

void PageTreeJoin::findSecondRoot(MergeInput& second)
{
    PdfObject pagesRoot;
    if (second.findPagesRoot() == 0) {
        throw CPdfException(formatMessage(MergeMessages::NoPageTree, second.path().c_str()));
    }
    second.fetch(second.pagesRoot(), pagesRoot);
    if (pagesRoot.kind != PdfObjectKind::Dictionary || second.pageCount() < 0) {
        throw CPdfException(
            formatMessage(MergeMessages::PageTreeRootUnusable, second.path().c_str()));
    }
    link.child = second.pagesRoot();
}

PageTreeKid PageTreeJoin::secondRootKid(MergeInput& second, const Renumbering& numbering)
{
    return PageTreeKid{numbering.shift() + second.pagesRoot(),
                       second.entryGeneration(second.pagesRoot()), second.pageCount()};
}

void PageTreeJoin::writeJoinedRoot(const ObjectText& text, MergeInput& first,
                                   const std::vector<PageTreeKid>& addedKids, MergeOutput& output)
{
    // Every count is a page count (findPageTreeRoots): their sum, in 64
    // bits, is one too.
    int64_t addedPages = 0;
    for (const PageTreeKid& kid : addedKids) {
        addedPages += kid.pageCount;
    }

    CPdfException unusable(formatMessage(MergeMessages::PageTreeRootUnusable, first.path().c_str()));
    if (text.head.firstDictOpen == NotFound) {
        throw unusable;
    }
    DictionaryEntry kids, count;
    bool hasKids = findEntry(text.data(), text.size(), text.head.firstDictOpen, "/Kids", kids);
    bool hasCount = findEntry(text.data(), text.size(), text.head.firstDictOpen, "/Count", count);
    int32_t rootPages = 0;
    if (!hasKids || !hasCount || !(kids.isReference || kids.valueKind == TokenKind::ArrayOpen)) {
        throw unusable;
    }
    if (!count.isReference) {
        Token token;
        token.kind = count.valueKind;
        token.begin = count.valueBegin;
        token.end = count.valueEnd;
        if (!tokenUnsigned(text.data(), token, rootPages)) {
            throw unusable;
        }
    }

    auto writeIndirectValues = [&]() {
        if (count.isReference &&
            !writeCountObject(first, count.reference.number, addedPages, output)) {
            throw unusable;
        }
        if (kids.isReference && !writeKidsObject(first, kids.reference.number, addedKids, output)) {
            throw unusable;
        }
    };
    // An update writes what the root refers to before the root.
    if (output.isUpdate()) {
        writeIndirectValues();
    }
    output.place(firstPagesRoot, text.header.generation);
    if (kids.isReference && count.isReference) {
        output.write(text.bytes);
    } else {
        writeDirectValues(text.bytes, count, kids, rootPages + addedPages, addedKids, output);
    }
    if (!output.isUpdate()) {
        writeIndirectValues();
    }
}

// The root's /Count kept in object number, written again with the added
// pages counted; false when it is no integer object. The object is read as
// it stands: a list's output so far holds no pages root until its end.
bool PageTreeJoin::writeCountObject(MergeInput& first, int32_t number, int64_t addedPages,
                                    MergeOutput& output)
{
    ObjectText other;
    Token token;
    int32_t written = 0;
    if (!first.readObjectText(number, other) || !findIntegerValue(other, token, written)) {
        return false;
    }
    // The count as the object holds it: a list join writes the root again
    // after its last file, and the object then holds the count its first
    // join gave it, which the later kids' pages add to.
    output.place(number, other.header.generation);
    output.write(other.bytes.data(), token.begin);
    output.writeNumber(int64_t(written) + addedPages);
    output.write(other.bytes.data() + token.end, other.size() - token.end);
    return true;
}

// The root's /Kids kept in object number, written again with the added
// kids last; false when it is no array object.
bool PageTreeJoin::writeKidsObject(MergeInput& first, int32_t number,
                                   const std::vector<PageTreeKid>& addedKids, MergeOutput& output)
{
    ObjectText other;
    if (!first.readObjectText(number, other)) {
        return false;
    }
    size_t close =
        findToken(other.data(), other.size(), other.header.objEnd, TokenKind::ArrayClose);
    if (close == NotFound) {
        return false;
    }
    output.place(number, other.header.generation);
    writeWithKids(output, other.bytes.data(), other.size(), close, addedKids);
    return true;
}
