/*
 * Writes second-input text to the output with its references renumbered, leaving the other bytes
 * as they are unless an edit replaces them. Whole objects and bare values go through one writer,
 * which moves a cursor forward over the source and copies what lies between changes. References
 * and edits must therefore come in ascending order of position. A whole object is first placed
 * under its shifted number, while a bare value is first scanned for its references.
 */
#include "RenumberedCopy.h"

#include "MergeOutput.h"
#include "ObjectText.h"
#include "PageTreeJoin.h"
#include "Renumbering.h"

using namespace ObjectTextScanner;

namespace {
// Writes bytes[from, size) with every reference mapped, the edits made and
// the parent link put in at parentAt (NotFound: none).
void writeEdited(const char* bytes, size_t from, size_t size,
                 const std::vector<Reference>& references, const Renumbering& numbering,
                 const TextEdits* edits, size_t parentAt, const ParentLink& parent,
                 MergeOutput& output)
{
    size_t cursor = from;
    // Writes up to pos, putting the parent link in where it falls.
    auto advanceTo = [&](size_t pos) {
        if (parentAt != NotFound && parentAt >= cursor && parentAt <= pos) {
            output.write(bytes + cursor, parentAt - cursor);
            cursor = parentAt;
            output.writeText("\r/Parent ");
            output.writeReference(parent.parent, parent.parentGeneration);
            // Cleared so that the link is written once, however many advances follow.
            parentAt = NotFound;
        }
        output.write(bytes + cursor, pos - cursor);
        cursor = pos;
    };
    size_t nextEdit = 0;
    size_t editCount = edits != nullptr ? edits->size() : 0;
    auto editsBefore = [&](size_t pos) {
        // An edit starting exactly at a reference goes first: with an edit over 10 to 14 and a
        // reference at 10, the cursor moves to 14 and the reference is skipped.
        while (nextEdit < editCount && (*edits)[nextEdit].begin <= pos) {
            const TextEdit& edit = (*edits)[nextEdit++];
            if (edit.begin < cursor || edit.end > size) {
                continue; // overlaps what is written: not made
            }
            advanceTo(edit.begin);
            output.write(edit.replacement);
            cursor = edit.end;
        }
    };
    for (const Reference& reference : references) {
        editsBefore(reference.numberBegin);
        if (reference.numberBegin < cursor) {
            continue; // inside an edited range
        }
        advanceTo(reference.numberBegin);
        output.writeNumber(numbering.mapSecondNumber(reference.number));
        // Stops after the number, so the generation and R are copied from the source: 5 0 R mapped
        // to 105 becomes 105 0 R.
        cursor = reference.numberEnd;
    }
    // Edits after the last reference are still pending here.
    editsBefore(size);
    advanceTo(size);
}
} // namespace

void copyRenumbered(const ObjectText& text, int32_t n, const Renumbering& numbering,
                    const ParentLink& parent, MergeOutput& output, const TextEdits* edits)
{
    const char* bytes = text.bytes.data();
    output.place(n + numbering.shift(), text.header.generation);
    output.write(bytes, text.header.numberBegin);
    // The object's own number is shifted, not mapped: with a shift of 100, object 7 becomes 107.
    output.writeNumber(static_cast<int64_t>(text.header.number) + numbering.shift());

    size_t parentAt = NotFound;
    if (n == parent.child && text.head.firstDictOpen != NotFound) {
        // Just past the opening "<<", so the link becomes the first entry.
        parentAt = text.head.firstDictOpen + 2;
    }
    // References, edits and the parent link all lie before the stream data.
    size_t editedEnd = text.hasDataInFile() ? text.dataInFile.dataAt : text.size();
    writeEdited(bytes, text.header.numberEnd, editedEnd, text.head.references, numbering, edits,
                parentAt, parent, output);
    if (text.hasDataInFile()) {
        output.writeObjectText(text, editedEnd);
    }
}

void writeRenumberedValue(std::string_view value, const Renumbering& numbering, MergeOutput& output,
                          const TextEdits* edits)
{
    Head head;
    const uint8_t* data = reinterpret_cast<const uint8_t*>(value.data());
    scanHead(data, value.size(), 0, head, true);
    writeEdited(value.data(), 0, value.size(), head.references, numbering, edits, NotFound,
                ParentLink(), output);
}

void writeValueFrom(InputSide side, std::string_view value, const Renumbering& numbering,
                    MergeOutput& output)
{
    if (side == InputSide::Second) {
        writeRenumberedValue(value, numbering, output);
    } else {
        // First-input numbers stay valid in the output, so the value is copied unchanged.
        output.write(value.data(), value.size());
    }
}
