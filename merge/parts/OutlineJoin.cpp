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
    DictionaryEntry last;
    if (!findEntry(text.data(), text.size(), text.head.firstDictOpen, "/Last", last) ||
        !last.isReference) {
        return;
    }
    output.place(ends1.root, text.header.generation);
    output.write(text.bytes.data(), last.reference.numberBegin);
    output.writeNumber(numbering.shiftSecondNumber(ends2.lastItem));
    output.writeText(" ");
    output.writeNumber(second.entryGeneration(ends2.lastItem));
    output.write(text.bytes.data() + last.reference.generationEnd,
                 text.size() - last.reference.generationEnd);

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
