#include "parts/DocumentPartsJoin.h"

#include "io/MergeInput.h"
#include "io/MergeOutput.h"
#include "parts/CatalogEdits.h"
#include "parts/NameTree.h"

#include <map>

using namespace ObjectTextScanner;

namespace {
// The names dictionary of a catalog (/Names), resolved.
PartState readNamesDictionary(PartReader& reader, const PartValue& catalog, PartValue& names)
{
    Value entry;
    if (!findPartEntry(catalog, "/Names", entry)) {
        return PartState::Absent;
    }
    return reader.resolve(catalog, entry, names) && names.isDictionary() ? PartState::Read
                                                                         : PartState::Unreadable;
}

PartState readAttachments(PartReader& reader, const PartValue* names, NameEntries& entries)
{
    Value entry;
    if (names == nullptr || !findPartEntry(*names, "/EmbeddedFiles", entry)) {
        return PartState::Absent;
    }
    PartValue root;
    if (!reader.resolve(*names, entry, root) || !NameTree::readNames(reader, root, entries)) {
        return PartState::Unreadable;
    }
    return PartState::Read;
}

std::string reference(int32_t number)
{
    return std::to_string(number) + " 0 R";
}
} // namespace

void DocumentPartsJoin::findParts(MergeInput& first, MergeInput& second,
                                  const Renumbering& numbering, MergeOutput& output,
                                  CatalogEdits& catalog)
{
    PartReader reader1(first);
    PartReader reader2(second);
    PartValue catalog1, catalog2;
    if (!reader1.readObject(first.rootNumber(), catalog1) || !catalog1.isDictionary() ||
        !reader2.readObject(second.rootNumber(), catalog2) || !catalog2.isDictionary()) {
        return;
    }
    readSecondParts(reader2, catalog2);
    readFirstParts(reader1, catalog1);
    // Labels are joined when either input has them: both are read.
    // Page counts of 32 bits: the page tree join has refused any other.
    int32_t pages1 = static_cast<int32_t>(first.pageCount());
    int32_t pages2 = static_cast<int32_t>(second.pageCount());
    PartState labels2 = labels.read(InputSide::Second, reader2, catalog2, pages2);
    PartState labels1 = labels.read(InputSide::First, reader1, catalog1, pages1);
    joining.labels = labels1 != PartState::Unreadable && labels.join(pages1, pages2);
    if (labels1 == PartState::Unreadable || labels2 == PartState::Unreadable) {
        leftOut.push_back("page labels that cannot be read");
    }
    renameClashes(reader1, reader2);
    if (joining.form && form.hasXfa()) {
        leftOut.push_back("/XFA");
    }
    numberJoinedParts(numbering, output, catalog);
}

// The second input's parts first: the first's are read only for a part the
// second has, so a job whose second input has none reads nothing more.
void DocumentPartsJoin::readSecondParts(PartReader& reader, const PartValue& catalog)
{
    PartValue names;
    PartState namesState = readNamesDictionary(reader, catalog, names);
    bool hasNames = namesState == PartState::Read;
    PartState states[7] = {
        destinations.read(InputSide::Second, reader, catalog, hasNames ? &names : nullptr),
        readAttachments(reader, hasNames ? &names : nullptr, attachments.second),
        form.read(InputSide::Second, reader, catalog),
        structure.read(InputSide::Second, reader, catalog),
        layers.read(InputSide::Second, reader, catalog),
        threads.read(InputSide::Second, reader, catalog),
        files.read(InputSide::Second, reader, catalog)};
    joining.destinations = states[0] == PartState::Read && destinations.secondHasNames();
    joining.attachments = states[1] == PartState::Read && !attachments.second.empty();
    joining.form = states[2] == PartState::Read && form.secondAddsFields();
    joining.layers = states[4] == PartState::Read && layers.secondHasGroups();
    joining.threads = states[5] == PartState::Read && threads.secondHasElements();
    joining.files = states[6] == PartState::Read && files.secondHasElements();
    noteUnreadable(namesState, "a names dictionary");
    const char* const parts[7] = {"named destinations", "attachments",      "a form",
                                  "a structure tree",   "optional content", "article threads",
                                  "associated files"};
    for (int i = 0; i < 7; ++i) {
        noteUnreadable(states[i], parts[i]);
    }
}

void DocumentPartsJoin::noteUnreadable(PartState state, const char* part)
{
    if (state == PartState::Unreadable) {
        leftOut.push_back(std::string(part) + " that cannot be read");
    }
}

// The first input's side of each part the second has; a part whose first
// side cannot be read is not joined (the first input keeps its own).
void DocumentPartsJoin::readFirstParts(PartReader& reader, const PartValue& catalog)
{
    if (joining.destinations || joining.attachments) {
        PartState namesState = readNamesDictionary(reader, catalog, firstNames);
        hasFirstNames = namesState == PartState::Read;
        const PartValue* names = hasFirstNames ? &firstNames : nullptr;
        noteUnreadable(namesState, "the first file's names dictionary");
        joining.destinations =
            joining.destinations && namesState != PartState::Unreadable &&
            destinations.read(InputSide::First, reader, catalog, names) != PartState::Unreadable;
        joining.attachments =
            joining.attachments && namesState != PartState::Unreadable &&
            readAttachments(reader, names, attachments.first) != PartState::Unreadable;
    }
    if (joining.form && form.read(InputSide::First, reader, catalog) == PartState::Unreadable) {
        joining.form = false;
        noteUnreadable(PartState::Unreadable, "the first file's form");
    }
    // Read whatever the second has: a tree of the first alone still
    // changes the second's pages.
    structure.read(InputSide::First, reader, catalog);
    auto keepUnless = [this](bool& joins, PartState state, const char* part) {
        if (state == PartState::Unreadable) {
            joins = false;
            noteUnreadable(state, part);
        }
    };
    if (joining.layers) {
        keepUnless(joining.layers, layers.read(InputSide::First, reader, catalog),
                   "the first file's optional content");
    }
    if (joining.threads) {
        keepUnless(joining.threads, threads.read(InputSide::First, reader, catalog),
                   "the first file's article threads");
    }
    if (joining.files) {
        keepUnless(joining.files, files.read(InputSide::First, reader, catalog),
                   "the first file's associated files");
    }
}

// Renames what the second input shares with the first: the edits that the
// copy of the second input makes, and the lookups its sweep makes them by.
void DocumentPartsJoin::renameClashes(PartReader& first, PartReader& second)
{
    if (joining.destinations) {
        destinations.join();
        if (destinations.hasRenames()) {
            edits.setDestinationRenames([this](std::string_view name, std::string& newName) {
                return destinations.renamed(name, newName);
            });
        }
    }
    if (joining.attachments) {
        attachments.join();
    }
    if (joining.form) {
        form.join(first, second, edits);
        if (form.hasFontRenames()) {
            edits.setFontRenames([this](std::string_view name, std::string& newName) {
                return form.renamedFont(name, newName);
            });
        }
    }
    if (!structure.join(first, second, edits)) {
        leftOut.push_back("a structure tree that cannot be joined");
    }
    if (joining.layers) {
        layers.join(first, second, edits);
    }
}

// Numbers for the joined parts after both inputs' (the output table grows
// by them), and the catalog edits that name them.
void DocumentPartsJoin::numberJoinedParts(const Renumbering& numbering, MergeOutput& output,
                                          CatalogEdits& catalog)
{
    bool names = joining.destinations || joining.attachments;
    int32_t count = (names ? 1 : 0) + (joining.form ? 1 : 0) + (joining.layers ? 1 : 0) +
                    (joining.threads ? 1 : 0) + (joining.files ? 1 : 0) + structure.objectCount();
    if (joining.destinations) {
        count += destinations.treeObjects() + (destinations.secondHasDictionary() ? 1 : 0);
    }
    if (joining.attachments) {
        count += attachments.treeObjects();
    }
    if (joining.labels) {
        count += labels.treeObjects();
    }
    int32_t next = count > 0 ? output.addObjects(count) : 0;
    auto take = [&next](int32_t objects) {
        int32_t number = next;
        next += objects;
        return number;
    };
    structure.number(take(structure.objectCount()), numbering, catalog, edits);
    if (joining.destinations) {
        destinationTree = take(destinations.treeObjects());
        if (destinations.secondHasDictionary()) {
            destinationDictionary = take(1);
            catalog.setReference("/Dests", destinationDictionary, 0);
        }
    }
    if (joining.attachments) {
        attachmentTree = take(attachments.treeObjects());
    }
    if (names) {
        namesDictionary = take(1);
        joinNamesDictionary(hasFirstNames ? &firstNames : nullptr, catalog);
    }
    if (joining.form) {
        joinedForm = take(1);
        catalog.setReference("/AcroForm", joinedForm, 0);
    }
    if (joining.labels) {
        labelTree = take(labels.treeObjects());
        catalog.setReference("/PageLabels", labelTree, 0);
    }
    if (joining.layers) {
        joinedLayers = take(1);
        catalog.setReference("/OCProperties", joinedLayers, 0);
    }
    if (joining.threads) {
        threadArray = take(1);
        catalog.setReference(threads.catalogKey(), threadArray, 0);
    }
    if (joining.files) {
        fileArray = take(1);
        catalog.setReference(files.catalogKey(), fileArray, 0);
    }
}

// The output's names dictionary: the first input's entries, with the joined
// trees in place of its own.
void DocumentPartsJoin::joinNamesDictionary(const PartValue* names, CatalogEdits& catalog)
{
    namesText.append("<<");
    if (names != nullptr) {
        forEachEntry(*names, [&](const Token& key, const Value& value) {
            if ((destinationTree != 0 && tokenIs(names->data(), key, "/Dests")) ||
                (attachmentTree != 0 && tokenIs(names->data(), key, "/EmbeddedFiles"))) {
                return;
            }
            namesText.append("\n");
            namesText.append(
                std::string_view(names->text).substr(key.begin, value.end - key.begin));
        });
    }
    if (destinationTree != 0) {
        namesText.append("\n/Dests " + reference(destinationTree));
    }
    if (attachmentTree != 0) {
        namesText.append("\n/EmbeddedFiles " + reference(attachmentTree));
    }
    namesText.append("\n>>");
    catalog.setReference("/Names", namesDictionary, 0);
}

void DocumentPartsJoin::writeJoinedParts(const Renumbering& numbering, MergeOutput& output) const
{
    if (destinationTree != 0) {
        destinations.writeTree(destinationTree, numbering, output);
    }
    if (destinationDictionary != 0) {
        destinations.writeDictionary(destinationDictionary, numbering, output);
    }
    if (attachmentTree != 0) {
        attachments.writeTree(attachmentTree, numbering, output);
    }
    if (namesDictionary != 0) {
        output.beginObject(namesDictionary);
        namesText.write(numbering, output);
        output.endObject();
    }
    if (joinedForm != 0) {
        form.write(joinedForm, numbering, output);
    }
    if (labelTree != 0) {
        labels.writeTree(labelTree, numbering, output);
    }
    structure.write(numbering, output);
    if (joinedLayers != 0) {
        layers.write(joinedLayers, numbering, output);
    }
    if (threadArray != 0) {
        threads.write(threadArray, numbering, output);
    }
    if (fileArray != 0) {
        files.write(fileArray, numbering, output);
    }
}

std::vector<DocumentPartsJoin::Rename> DocumentPartsJoin::renames() const
{
    std::vector<Rename> made;
    auto add = [&made](const char* kind, std::string_view from, std::string_view to) {
        made.push_back(Rename{kind, std::string(from), std::string(to)});
    };
    if (joining.destinations) {
        destinations.names().forEachRename(
            [&](std::string_view from, std::string_view to) { add("destination", from, to); });
    }
    if (joining.attachments) {
        attachments.forEachRename(
            [&](std::string_view from, std::string_view to) { add("attachment", from, to); });
    }
    if (joining.form) {
        std::map<std::string, std::string> sorted(form.fieldRenamesMade().begin(),
                                                  form.fieldRenamesMade().end());
        for (const auto& rename : sorted) {
            add("field", rename.first, rename.second);
        }
        sorted.clear();
        sorted.insert(form.fontRenamesMade().begin(), form.fontRenamesMade().end());
        for (const auto& rename : sorted) {
            add("font", rename.first, rename.second);
        }
    }
    structure.forEachRename(add);
    return made;
}
