#include "parts/CatalogEdits.h"

#include "TokenSyntax.h"
#include "io/MergeInput.h"
#include "io/MergeOutput.h"
#include "text/TextEdit.h"

#include <algorithm>

using namespace ObjectTextScanner;

void CatalogEdits::setValue(const char* key, const std::string& value)
{
    for (Edit& edit : edits) {
        if (edit.key == key) {
            edit.value = value;
            return;
        }
    }
    edits.push_back(Edit{key, value});
}

void CatalogEdits::setReference(const char* key, int32_t number, int32_t generation)
{
    std::string reference;
    TokenSyntax::appendReference(reference, number, generation);
    setValue(key, reference);
}

void CatalogEdits::write(MergeInput& first, MergeOutput& output)
{
    catalog = first.rootNumber();
    if (edits.empty() || catalog <= 0 || catalog >= first.count() || output.isPlaced(catalog)) {
        return;
    }
    ObjectText text;
    if (!first.readObjectText(catalog, text) || text.head.firstDictOpen == NotFound) {
        return;
    }
    // Each edit becomes a replacement of a range of the text; entries the
    // catalog lacks are put in right after its "<<", in the order given.
    TextEdits splices;
    std::string insertion;
    for (const Edit& edit : edits) {
        DictionaryEntry entry;
        if (findEntry(text.data(), text.size(), text.head.firstDictOpen, edit.key.c_str(), entry)) {
            splices.push_back(
                TextEdit{entry.valueBegin, entry.valueEnd,
                         TokenSyntax::keptApart(text.data(), text.size(), entry.valueBegin,
                                                entry.valueEnd, edit.value)});
        } else {
            insertion += "\r" + edit.key + " " + edit.value;
        }
    }
    size_t afterOpen = text.head.firstDictOpen + 2;
    if (!insertion.empty()) {
        splices.push_back(TextEdit{afterOpen, afterOpen, insertion});
    }
    std::stable_sort(splices.begin(), splices.end(),
                     [](const TextEdit& a, const TextEdit& b) { return a.begin < b.begin; });

    output.place(catalog, text.header.generation);
    size_t cursor = 0;
    for (const TextEdit& splice : splices) {
        output.write(text.bytes.data() + cursor, splice.begin - cursor);
        output.write(splice.replacement);
        cursor = splice.end;
    }
    output.write(text.bytes.data() + cursor, text.size() - cursor);
}
