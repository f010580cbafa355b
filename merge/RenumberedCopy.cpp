#include "RenumberedCopy.h"

#include "MergeOutput.h"
#include "ObjectText.h"
#include "PageTreeJoin.h"
#include "Renumbering.h"

using namespace ObjectTextScanner;

void copyRenumbered(const ObjectText& text, int32_t n, const Renumbering& numbering,
                    const ParentLink& parent, MergeOutput& output)
{
    const char* bytes = text.bytes.data();
    output.place(n + numbering.shift(), text.header.generation);
    output.write(bytes, text.header.numberBegin);
    output.writeNumber(static_cast<int64_t>(text.header.number) + numbering.shift());
    size_t cursor = text.header.numberEnd;

    size_t parentAt = NotFound;
    if (n == parent.child && text.head.firstDictOpen != NotFound) {
        parentAt = text.head.firstDictOpen + 2;
    }
    auto insertParent = [&]() {
        output.write(bytes + cursor, parentAt - cursor);
        cursor = parentAt;
        output.writeText("\r/Parent ");
        output.writeReference(parent.parent, parent.parentGeneration);
        parentAt = NotFound;
    };
    for (const Reference& reference : text.head.references) {
        if (parentAt != NotFound && parentAt <= reference.numberBegin) {
            insertParent();
        }
        output.write(bytes + cursor, reference.numberBegin - cursor);
        output.writeNumber(numbering.mapSecondNumber(reference.number));
        cursor = reference.numberEnd;
    }
    if (parentAt != NotFound) {
        insertParent();
    }
    output.write(bytes + cursor, text.size() - cursor);
}
