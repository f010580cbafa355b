// Page tree and outline merging: the second page tree root becomes the last
// kid of the first, and the second outline chain is hung after the last
// item of the first (or becomes the first catalog's outline when the first
// input has none). Values come from the reader; the edits are made in the
// raw text of the objects as they are written.
#include "PdfMerger.h"

#include "CPdfException.h"
#include "FormatMessage.h"
#include "MergeMessages.h"

using namespace ObjectTextScanner;

static int32_t entryGeneration(const std::vector<XrefEntry>& entries, int32_t n)
{
    if (n < 0 || static_cast<size_t>(n) >= entries.size() ||
        entries[n].kind == XrefEntryKind::Compressed) {
        return 0;
    }
    return entries[n].generation;
}

// Fetches object n by the generation its entry gives (0 in an object stream).
static void fetchObject(XrefTable* xref, const std::vector<XrefEntry>& entries, int32_t n,
                        PdfObject& out)
{
    if (n <= 0 || static_cast<size_t>(n) >= entries.size()) {
        out.setNull();
        return;
    }
    xref->fetch(n, entryGeneration(entries, n), out);
}

static int32_t referenceNumber(const PdfDictionary* dictionary, const char* key)
{
    PdfObject value;
    dictionary->lookupRaw(key, value);
    return value.kind == PdfObjectKind::Reference ? value.value.reference.num : 0;
}

// The outline root of a catalog: its /Outlines value, used only when that is
// a reference to a dictionary whose chain has items (/First and /Last).
static int32_t outlineRoot(XrefTable* xref, const std::vector<XrefEntry>& entries, int32_t root,
                           int32_t& firstItem, int32_t& lastItem)
{
    firstItem = lastItem = 0;
    PdfObject catalog;
    fetchObject(xref, entries, root, catalog);
    if (catalog.kind != PdfObjectKind::Dictionary) {
        return 0;
    }
    int32_t outlines = referenceNumber(catalog.value.dictionary, "Outlines");
    if (outlines == 0) {
        return 0;
    }
    PdfObject dictionary;
    fetchObject(xref, entries, outlines, dictionary);
    if (dictionary.kind != PdfObjectKind::Dictionary) {
        return 0;
    }
    firstItem = referenceNumber(dictionary.value.dictionary, "First");
    lastItem = referenceNumber(dictionary.value.dictionary, "Last");
    if (firstItem == 0 || lastItem == 0) {
        firstItem = lastItem = 0;
        return 0;
    }
    return outlines;
}

void PdfMerger::findOutlineRoots()
{
    int32_t firstFirst = 0;
    firstOutlines = outlineRoot(firstXref, *firstEntries, firstRoot, firstFirst, lastFirst);
    secondOutlines = outlineRoot(secondXref, *secondEntries, secondRoot, firstSecond, lastSecond);
}

// "\r/Key N G R" written right after the first "<<" of a text.
static void writeWithInsertion(OutputFile& output, const ObjectText& text, size_t at,
                               const char* key, int32_t number, int32_t generation)
{
    output.write(text.bytes.data(), at);
    output.writeText("\r");
    output.writeText(key);
    output.writeText(" ");
    output.writeNumber(number);
    output.writeText(" ");
    output.writeNumber(generation);
    output.writeText(" R");
    output.write(text.bytes.data() + at, text.size() - at);
}

void PdfMerger::mergeOutlines()
{
    findOutlineRoots();
    if (secondOutlines == 0) {
        return;
    }
    ObjectText text;
    if (firstOutlines != 0) {
        // Both inputs have outlines: the first root's /Last becomes the second
        // chain's last item, and the first chain's last item gets /Next.
        if (!readObjectText(inputFile1, firstOutlines, firstXref, *firstEntries, text) ||
            text.head.firstDictOpen == NotFound) {
            return;
        }
        DictionaryEntry last;
        if (!findEntry(text.data(), text.size(), text.head.firstDictOpen, "/Last", last) ||
            !last.isReference) {
            return;
        }
        placeEntry(firstOutlines, text);
        outputFile.write(text.bytes.data(), last.reference.numberBegin);
        outputFile.writeNumber(shiftSecondNumber(lastSecond));
        outputFile.writeText(" ");
        outputFile.writeNumber(entryGeneration(*secondEntries, lastSecond));
        outputFile.write(text.bytes.data() + last.reference.generationEnd,
                         text.size() - last.reference.generationEnd);

        if (readObjectText(inputFile1, lastFirst, firstXref, *firstEntries, text) &&
            text.head.firstDictOpen != NotFound) {
            placeEntry(lastFirst, text);
            writeWithInsertion(outputFile, text, text.head.firstDictOpen + 2, "/Next",
                               shiftSecondNumber(firstSecond),
                               entryGeneration(*secondEntries, firstSecond));
        }
        return;
    }
    // Only the second input has outlines: the first catalog names them. A
    // catalog that already has the key (pointing at an outline without items)
    // gets its value replaced, never a second /Outlines.
    if (!readObjectText(inputFile1, firstRoot, firstXref, *firstEntries, text) ||
        text.head.firstDictOpen == NotFound) {
        return;
    }
    placeEntry(firstRoot, text);
    int32_t number = numberShift + secondOutlines;
    int32_t generation = entryGeneration(*secondEntries, secondOutlines);
    DictionaryEntry outlines;
    if (findEntry(text.data(), text.size(), text.head.firstDictOpen, "/Outlines", outlines)) {
        outputFile.write(text.bytes.data(), outlines.valueBegin);
        outputFile.writeNumber(number);
        outputFile.writeText(" ");
        outputFile.writeNumber(generation);
        outputFile.writeText(" R");
        outputFile.write(text.bytes.data() + outlines.valueEnd, text.size() - outlines.valueEnd);
    } else {
        writeWithInsertion(outputFile, text, text.head.firstDictOpen + 2, "/Outlines", number,
                           generation);
    }
}

void PdfMerger::findPageTreeRoots()
{
    struct Input
    {
        XrefTable* xref;
        const std::vector<XrefEntry>* entries;
        int32_t root;
        const std::string* path;
        int32_t* pagesRoot;
    };
    Input inputs[2] = {{firstXref, firstEntries, firstRoot, &firstPath, &firstPagesRoot},
                       {secondXref, secondEntries, secondRoot, &secondPath, &secondPagesRoot}};
    for (const Input& input : inputs) {
        PdfObject catalog;
        fetchObject(input.xref, *input.entries, input.root, catalog);
        int32_t pages = 0;
        if (catalog.kind == PdfObjectKind::Dictionary) {
            pages = referenceNumber(catalog.value.dictionary, "Pages");
        }
        // A catalog that names itself as its page tree has none: the
        // second input's catalog is not written, so its pages would be lost.
        if (pages <= 0 || static_cast<size_t>(pages) >= input.entries->size() ||
            pages == input.root) {
            fail(formatMessage(MergeMessages::NoPageTree, input.path->c_str()));
        }
        *input.pagesRoot = pages;
    }
    // The first root's indirect /Count and /Kids are written again, changed,
    // after both passes.
    PdfObject pagesRoot;
    fetchObject(firstXref, *firstEntries, firstPagesRoot, pagesRoot);
    if (pagesRoot.kind != PdfObjectKind::Dictionary) {
        fail(formatMessage(MergeMessages::PageTreeRootUnusable, firstPath.c_str()));
    }
    firstCountObject = referenceNumber(pagesRoot.value.dictionary, "Count");
    firstKidsObject = referenceNumber(pagesRoot.value.dictionary, "Kids");
}

// The first Regular token after the header of a text: the value of an
// integer object.
static bool findIntegerValue(const ObjectText& text, Token& token)
{
    size_t pos = text.header.objEnd;
    int32_t value = 0;
    return nextToken(text.data(), text.size(), pos, token, true) &&
           tokenUnsigned(text.data(), token, value);
}

// Writes a Kids array text with " N G R " put before the "]" at index close.
static void writeWithKid(OutputFile& output, const std::string& bytes, size_t close, int32_t number,
                         int32_t generation)
{
    output.write(bytes.data(), close);
    if (close == 0 || bytes[close - 1] != ' ') {
        output.writeText(" ");
    }
    output.writeNumber(number);
    output.writeText(" ");
    output.writeNumber(generation);
    output.writeText(" R ");
    output.write(bytes.data() + close, bytes.size() - close);
}

void PdfMerger::writeMergedPagesRoot(const ObjectText& text)
{
    // The page count of the second input.
    int32_t pageCount2 = 0;
    {
        PdfObject root;
        fetchObject(secondXref, *secondEntries, secondPagesRoot, root);
        if (root.kind == PdfObjectKind::Dictionary) {
            PdfObject count;
            root.value.dictionary->lookup("Count", count);
            if (count.kind == PdfObjectKind::Integer) {
                pageCount2 = count.value.integer;
            }
        }
    }
    int32_t kidNumber = numberShift + secondPagesRoot;
    int32_t kidGeneration = entryGeneration(*secondEntries, secondPagesRoot);

    std::string unusable = formatMessage(MergeMessages::PageTreeRootUnusable, firstPath.c_str());
    if (text.head.firstDictOpen == NotFound) {
        fail(unusable);
    }
    DictionaryEntry kids, count;
    bool hasKids = findEntry(text.data(), text.size(), text.head.firstDictOpen, "/Kids", kids);
    bool hasCount = findEntry(text.data(), text.size(), text.head.firstDictOpen, "/Count", count);
    int32_t pageCount1 = 0;
    if (!hasKids || !hasCount || !(kids.isReference || kids.valueKind == TokenKind::ArrayOpen)) {
        fail(unusable);
    }
    if (!count.isReference) {
        Token token;
        token.kind = count.valueKind;
        token.begin = count.valueBegin;
        token.end = count.valueEnd;
        if (!tokenUnsigned(text.data(), token, pageCount1)) {
            fail(unusable);
        }
    }

    placeEntry(firstPagesRoot, text);
    const std::string& bytes = text.bytes;
    if (kids.isReference && count.isReference) {
        outputFile.write(bytes);
    } else {
        // The direct values are edited in file order.
        size_t countAt = count.isReference ? NotFound : count.valueBegin;
        size_t kidAt = kids.isReference ? NotFound : kids.valueEnd - 1;
        size_t cursor = 0;
        auto writeCount = [&]() {
            outputFile.write(bytes.data() + cursor, countAt - cursor);
            outputFile.writeNumber(static_cast<int64_t>(pageCount1) + pageCount2);
            cursor = count.valueEnd;
        };
        auto writeKid = [&]() {
            std::string part = bytes.substr(cursor, kidAt - cursor);
            writeWithKid(outputFile, part, part.size(), kidNumber, kidGeneration);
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
        outputFile.write(bytes.data() + cursor, bytes.size() - cursor);
    }

    ObjectText other;
    if (count.isReference) {
        PdfObject pagesRoot, value;
        fetchObject(firstXref, *firstEntries, firstPagesRoot, pagesRoot);
        if (pagesRoot.kind == PdfObjectKind::Dictionary) {
            pagesRoot.value.dictionary->lookup("Count", value);
        }
        Token token;
        if (value.kind != PdfObjectKind::Integer ||
            !readObjectText(inputFile1, count.reference.number, firstXref, *firstEntries, other) ||
            !findIntegerValue(other, token)) {
            fail(unusable);
        }
        placeEntry(count.reference.number, other);
        outputFile.write(other.bytes.data(), token.begin);
        outputFile.writeNumber(static_cast<int64_t>(value.value.integer) + pageCount2);
        outputFile.write(other.bytes.data() + token.end, other.size() - token.end);
    }
    if (kids.isReference) {
        if (!readObjectText(inputFile1, kids.reference.number, firstXref, *firstEntries, other)) {
            fail(unusable);
        }
        size_t close =
            findToken(other.data(), other.size(), other.header.objEnd, TokenKind::ArrayClose);
        if (close == NotFound) {
            fail(unusable);
        }
        placeEntry(kids.reference.number, other);
        writeWithKid(outputFile, other.bytes, close, kidNumber, kidGeneration);
    }
}
