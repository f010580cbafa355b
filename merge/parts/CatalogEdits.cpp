#include "parts/CatalogEdits.h"

#include "TokenSyntax.h"
#include "io/MergeInput.h"
#include "io/MergeOutput.h"
#include "text/TextEdit.h"

#include <algorithm>

using namespace ObjectTextScanner;

void CatalogEdits::setValue(const char* key, const std::string& value)
{
    setObjectValue(0, key, value);
}

void CatalogEdits::setObjectValue(int32_t n, const char* key, const std::string& value)
{
    for (Edit& edit : edits) {
        if (edit.object == n && edit.key == key) {
            edit.value = value;
            return;
        }
    }
    edits.push_back(Edit{n, key, value});
}

void CatalogEdits::setReference(const char* key, int32_t number, int32_t generation)
{
    std::string reference;
    TokenSyntax::appendReference(reference, number, generation);
    setValue(key, reference);
}

bool CatalogEdits::rewrites(int32_t n) const
{
    for (const Edit& edit : edits) {
        if ((edit.object == 0 ? catalog : edit.object) == n) {
            return true;
        }
    }
    return false;
}

void CatalogEdits::write(MergeInput& first, MergeOutput& output)
{
    catalog = first.rootNumber();
    std::vector<int32_t> objects = editedIds();
    // An update writes the catalog after the objects it reaches.
    if (output.isUpdate()) {
        std::stable_partition(objects.begin(), objects.end(), [](int32_t n) { return n != 0; });
    }
    for (int32_t object : objects) {
        writeObject(first, output, object == 0 ? catalog : object, object);
    }
}

std::vector<std::pair<int32_t, std::string>> CatalogEdits::editedTexts(MergeInput& first) const
{
    std::vector<std::pair<int32_t, std::string>> texts;
    int32_t catalogNumber = first.rootNumber();
    for (int32_t object : editedIds()) {
        int32_t n = object == 0 ? catalogNumber : object;
        int32_t generation = 0;
        std::string text;
        if (editedText(first, n, object, generation, text)) {
            texts.emplace_back(n, std::move(text));
        }
    }
    return texts;
}

std::vector<int32_t> CatalogEdits::editedObjects(MergeInput& first) const
{
    std::vector<int32_t> objects = editedIds();
    for (int32_t& n : objects) {
        n = n == 0 ? first.rootNumber() : n;
    }
    return objects;
}

// The objects edited: 0 for the catalog, in the order of their first edits.
std::vector<int32_t> CatalogEdits::editedIds() const
{
    std::vector<int32_t> objects;
    for (const Edit& edit : edits) {
        if (std::find(objects.begin(), objects.end(), edit.object) == objects.end()) {
            objects.push_back(edit.object);
        }
    }
    return objects;
}

// Object n's text with the edits made of editsOf (0: the catalog's); false
// when it has no dictionary to edit.
bool CatalogEdits::editedText(MergeInput& first, int32_t n, int32_t editsOf, int32_t& generation,
                              std::string& edited) const
{
    if (n <= 0 || n >= first.count()) {
        return false;
    }
    ObjectText text;
    if (!first.readObjectText(n, text) || text.head.firstDictOpen == NotFound) {
        return false;
    }
    // Each edit becomes a replacement of a range of the text; entries the
    // object lacks are put in right after its "<<", in the order given.
    TextEdits splices;
    std::string insertion;
    for (const Edit& edit : edits) {
        if (edit.object != editsOf) {
            continue;
        }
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
    generation = text.header.generation;
    edited.clear();
    size_t cursor = 0;
    for (const TextEdit& splice : splices) {
        edited.append(text.bytes, cursor, splice.begin - cursor);
        edited += splice.replacement;
        cursor = splice.end;
    }
    edited.append(text.bytes, cursor, std::string::npos);
    return true;
}

// Writes object n with the edits made of editsOf (0: the catalog's).
void CatalogEdits::writeObject(MergeInput& first, MergeOutput& output, int32_t n, int32_t editsOf)
{
    int32_t generation = 0;
    std::string text;
    if (output.isPlaced(n) || !editedText(first, n, editsOf, generation, text)) {
        return;
    }
    output.place(n, generation);
    output.write(text);
}
