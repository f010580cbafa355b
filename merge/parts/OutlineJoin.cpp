#include "parts/OutlineJoin.h"

#include "io/MergeInput.h"
#include "io/MergeOutput.h"
#include "io/Renumbering.h"
#include "parts/CatalogEdits.h"

using namespace ObjectTextScanner;

namespace {
// The text with "\r/Key N G R" written right after its first "<<".
void writeWithInsertion(MergeOutput& output, const ObjectText& text, const char* key,
                        int32_t number, int32_t generation)
{
    size_t at = text.head.firstDictOpen + 2;
    output.write(text.bytes.data(), at);
    output.writeText("\r");
    output.writeText(key);
    output.writeText(" ");
    output.writeReference(number, generation);
    output.write(text.bytes.data() + at, text.size() - at);
}

// The root's text with its /Last naming the item given; false when the
// text has no /Last to edit.
bool writeRootWithLast(MergeOutput& output, const ObjectText& text, int32_t number,
                       int32_t generation)
{
    DictionaryEntry last;
    if (text.head.firstDictOpen == NotFound ||
        !findEntry(text.data(), text.size(), text.head.firstDictOpen, "/Last", last) ||
        !last.isReference) {
        return false;
    }
    output.place(text.header.number, text.header.generation);
    output.write(text.bytes.data(), last.reference.numberBegin);
    output.writeNumber(number);
    output.writeText(" ");
    output.writeNumber(generation);
    output.write(text.bytes.data() + last.reference.generationEnd,
                 text.size() - last.reference.generationEnd);
    return true;
}

// Both inputs have outlines: the first root's /Last becomes the second
// chain's last item, and the first chain's last item gets /Next.
void hangAfterFirstChain(MergeInput& first, MergeInput& second, const Renumbering& numbering,
                         MergeOutput& output)
{
    const OutlineEnds& ends1 = first.findOutline();
    const OutlineEnds& ends2 = second.findOutline();
    ObjectText text;
    if (!first.readObjectText(ends1.root, text) || text.head.firstDictOpen == NotFound) {
        return;
    }
    if (!writeRootWithLast(output, text, numbering.shiftSecondNumber(ends2.lastItem),
                           second.entryGeneration(ends2.lastItem))) {
        return;
    }
    if (first.readObjectText(ends1.lastItem, text) && text.head.firstDictOpen != NotFound) {
        output.place(ends1.lastItem, text.header.generation);
        writeWithInsertion(output, text, "/Next", numbering.shiftSecondNumber(ends2.firstItem),
                           second.entryGeneration(ends2.firstItem));
    }
}

// Only the second input has outlines: the first catalog names them. A
// catalog that already has the key (pointing at an outline without items)
// gets its value replaced, never a second /Outlines.
void nameSecondOutline(MergeInput& second, const Renumbering& numbering, CatalogEdits& catalog)
{
    int32_t root = second.findOutline().root;
    catalog.setReference("/Outlines", numbering.shift() + root, second.entryGeneration(root));
}
} // namespace

void joinOutlines(MergeInput& first, MergeInput& second, const Renumbering& numbering,
                  MergeOutput& output, CatalogEdits& catalog)
{
    if (second.findOutline().root == 0) {
        return;
    }
    if (first.findOutline().root != 0) {
        hangAfterFirstChain(first, second, numbering, output);
    } else {
        nameSecondOutline(second, numbering, catalog);
    }
}

ListOutline startListOutline(MergeInput& first)
{
    ListOutline outline;
    const OutlineEnds& ends = first.findOutline();
    if (ends.root != 0) {
        outline.root = {ends.root, first.entryGeneration(ends.root)};
        outline.lastItem = {ends.lastItem, first.entryGeneration(ends.lastItem)};
    }
    return outline;
}

void joinListOutline(MergeInput& first, MergeInput& second, const Renumbering& numbering,
                     int32_t firstNewNumber, MergeOutput& output, ListOutline& outline)
{
    const OutlineEnds& ends = second.findOutline();
    if (ends.root == 0) {
        return;
    }
    ListOutline::Item secondFirst{numbering.shiftSecondNumber(ends.firstItem),
                                  second.entryGeneration(ends.firstItem)};
    ListOutline::Item secondLast{numbering.shiftSecondNumber(ends.lastItem),
                                 second.entryGeneration(ends.lastItem)};
    if (outline.root.number == 0) {
        outline.root = {numbering.shift() + ends.root, second.entryGeneration(ends.root)};
        outline.lastItem = secondLast;
        outline.named = true;
        return;
    }
    if (outline.lastItem.number < firstNewNumber) {
        outline.firstLastItem = outline.lastItem;
        outline.firstNext = secondFirst;
    } else {
        ObjectText text;
        if (first.readObjectText(outline.lastItem.number, text) &&
            text.head.firstDictOpen != NotFound) {
            output.place(outline.lastItem.number, text.header.generation);
            writeWithInsertion(output, text, "/Next", secondFirst.number, secondFirst.generation);
        }
    }
    outline.lastItem = secondLast;
    outline.rootChanged = true;
}

void finishListOutline(MergeInput& first, const ListOutline& outline, MergeOutput& output,
                       CatalogEdits& catalog)
{
    ObjectText text;
    if (outline.firstNext.number != 0 &&
        first.readObjectText(outline.firstLastItem.number, text) &&
        text.head.firstDictOpen != NotFound) {
        output.place(outline.firstLastItem.number, text.header.generation);
        writeWithInsertion(output, text, "/Next", outline.firstNext.number,
                           outline.firstNext.generation);
    }
    if (outline.rootChanged && first.readObjectText(outline.root.number, text)) {
        writeRootWithLast(output, text, outline.lastItem.number, outline.lastItem.generation);
    }
    if (outline.named) {
        catalog.setReference("/Outlines", outline.root.number, outline.root.generation);
    }
}
