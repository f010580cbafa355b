#include "parts/DocumentPartsJoin.h"

#include "TokenSyntax.h"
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

} // namespace

void DocumentPartsJoin::join(MergeInput& first, MergeInput& second)
{
    edits = SecondInputEdits();
    joining = Kept();
    joinedBefore = joined;
    pending = true;
    own = std::make_unique<OwnParts>();
    leftOut.clear();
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
    int64_t pages1 = first.pageCount();
    int32_t pages2 = static_cast<int32_t>(second.pageCount());
    PartState labels2 = labels.read(InputSide::Second, reader2, catalog2, pages2);
    if (!labelsRead) {
        labelsRead = true;
        blocked.labels = labels.read(InputSide::First, reader1, catalog1,
                                     static_cast<int32_t>(pages1)) == PartState::Unreadable;
    }
    joining.labels = !blocked.labels && labels.join(pages1, pages2);
    if (blocked.labels || labels2 == PartState::Unreadable) {
        leftOut.push_back("page labels that cannot be read");
    }
    renameClashes(reader1, reader2);
    if (joining.form && form.hasXfa()) {
        leftOut.push_back("/XFA");
    }
    joined.destinations = joined.destinations || joining.destinations;
    joined.attachments = joined.attachments || joining.attachments;
    joined.form = joined.form || joining.form;
    joined.labels = joined.labels || joining.labels;
}

// The second input's parts first: the first's are read only for a part the
// second has, so a job whose second input has none reads nothing more.
void DocumentPartsJoin::readSecondParts(PartReader& reader, const PartValue& catalog)
{
    PartValue names;
    PartState namesState = readNamesDictionary(reader, catalog, names);
    bool hasNames = namesState == PartState::Read;
    attachments.second.clear();
    PartState states[7] = {
        destinations.read(InputSide::Second, reader, catalog, hasNames ? &names : nullptr),
        readAttachments(reader, hasNames ? &names : nullptr, attachments.second),
        form.read(InputSide::Second, reader, catalog),
        own->structure.read(InputSide::Second, reader, catalog),
        own->layers.read(InputSide::Second, reader, catalog),
        own->threads.read(InputSide::Second, reader, catalog),
        own->files.read(InputSide::Second, reader, catalog)};
    joining.destinations = states[0] == PartState::Read && destinations.secondHasNames();
    joining.attachments = states[1] == PartState::Read && !attachments.second.empty();
    joining.form = states[2] == PartState::Read && form.secondAddsFields();
    own->joinsLayers = states[4] == PartState::Read && own->layers.secondHasGroups();
    own->joinsThreads = states[5] == PartState::Read && own->threads.secondHasElements();
    own->joinsFiles = states[6] == PartState::Read && own->files.secondHasElements();
    if (!joining.destinations) {
        destinations.dropSecond();
    }
    if (!joining.attachments) {
        attachments.second.clear();
    }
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
// side cannot be read is not joined (the first input keeps its own). The
// names dictionary and the form are read once: a list's later joins go on
// from what the joins before kept.
void DocumentPartsJoin::readFirstParts(PartReader& reader, const PartValue& catalog)
{
    if ((joining.destinations || joining.attachments) && !namesRead) {
        namesRead = true;
        PartState namesState = readNamesDictionary(reader, catalog, firstNames);
        hasFirstNames = namesState == PartState::Read;
        const PartValue* names = hasFirstNames ? &firstNames : nullptr;
        blocked.attachments = blocked.destinations = namesState == PartState::Unreadable;
        blocked.destinations =
            blocked.destinations ||
            destinations.read(InputSide::First, reader, catalog, names) == PartState::Unreadable;
        blocked.attachments =
            blocked.attachments ||
            readAttachments(reader, names, attachments.first) == PartState::Unreadable;
        namesUnreadable = namesState == PartState::Unreadable;
    }
    if (namesUnreadable && (joining.destinations || joining.attachments)) {
        noteUnreadable(PartState::Unreadable, "the first file's names dictionary");
    }
    if (joining.form && !formRead) {
        formRead = true;
        blocked.form = form.read(InputSide::First, reader, catalog) == PartState::Unreadable;
    }
    if (joining.form && blocked.form) {
        noteUnreadable(PartState::Unreadable, "the first file's form");
    }
    joining.destinations = joining.destinations && !blocked.destinations;
    joining.attachments = joining.attachments && !blocked.attachments;
    joining.form = joining.form && !blocked.form;
    // Read whatever the second has: a tree of the first alone still
    // changes the second's pages.
    own->structure.read(InputSide::First, reader, catalog);
    auto keepUnless = [this](bool& joins, PartState state, const char* part) {
        if (state == PartState::Unreadable) {
            joins = false;
            noteUnreadable(state, part);
        }
    };
    if (own->joinsLayers) {
        keepUnless(own->joinsLayers, own->layers.read(InputSide::First, reader, catalog),
                   "the first file's optional content");
    }
    if (own->joinsThreads) {
        keepUnless(own->joinsThreads, own->threads.read(InputSide::First, reader, catalog),
                   "the first file's article threads");
    }
    if (own->joinsFiles) {
        keepUnless(own->joinsFiles, own->files.read(InputSide::First, reader, catalog),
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
    if (!own->structure.join(first, second, edits)) {
        leftOut.push_back("a structure tree that cannot be joined");
    }
    if (own->joinsLayers) {
        own->layers.join(first, second, edits);
    }
}

void DocumentPartsJoin::keepValues(const Renumbering& numbering)
{
    if (joining.destinations) {
        destinations.keepValues(numbering);
    }
    if (joining.attachments) {
        attachments.keepValues(numbering);
    }
    if (joining.form) {
        form.keepValues(numbering);
    }
    if (joining.labels) {
        labels.keepValues(numbering);
    }
    joining = Kept();
    edits = SecondInputEdits();
    pending = false;
}

void DocumentPartsJoin::dropPending()
{
    if (!pending) {
        return;
    }
    pending = false;
    if (joining.destinations) {
        destinations.dropPending();
    }
    if (joining.attachments) {
        attachments.dropPending();
    }
    if (joining.form) {
        form.dropPending();
    }
    if (joining.labels) {
        labels.dropPending();
    }
    joined = joinedBefore;
    joining = Kept();
    edits = SecondInputEdits();
}

// Numbers for the joined parts after both inputs' (the output table grows
// by them), and the catalog edits that name them.
void DocumentPartsJoin::number(Parts parts, const Renumbering& numbering, MergeOutput& output,
                               CatalogEdits& catalog)
{
    bool ownParts = parts != Parts::Kept;
    Kept kept = parts == Parts::OfTheJoin ? Kept() : joined;
    if (parts != Parts::OfTheJoin) {
        destinations.settle();
        attachments.settle();
    }
    bool names = kept.destinations || kept.attachments;
    int32_t count = (names ? 1 : 0) + (kept.form ? 1 : 0);
    if (kept.destinations) {
        count += destinations.treeObjects() + (destinations.joinsDictionary() ? 1 : 0);
    }
    if (kept.attachments) {
        count += attachments.treeObjects();
    }
    if (kept.labels) {
        count += labels.treeObjects();
    }
    if (ownParts) {
        count += (own->joinsLayers ? 1 : 0) + (own->joinsThreads ? 1 : 0) +
                 (own->joinsFiles ? 1 : 0) + own->structure.objectCount();
    }
    int32_t next = count > 0 ? output.addObjects(count) : 0;
    auto take = [&next](int32_t objects) {
        int32_t number = next;
        next += objects;
        return number;
    };
    if (ownParts) {
        own->structure.number(take(own->structure.objectCount()), numbering, catalog, edits);
    }
    if (kept.destinations) {
        destinationTree = take(destinations.treeObjects());
        if (destinations.joinsDictionary()) {
            destinationDictionary = take(1);
            catalog.setReference("/Dests", destinationDictionary, 0);
        }
    }
    if (kept.attachments) {
        attachmentTree = take(attachments.treeObjects());
    }
    if (names) {
        namesDictionary = take(1);
        joinNamesDictionary(hasFirstNames ? &firstNames : nullptr, catalog);
    }
    if (kept.form) {
        joinedForm = take(1);
        catalog.setReference("/AcroForm", joinedForm, 0);
    }
    if (kept.labels) {
        labelTree = take(labels.treeObjects());
        catalog.setReference("/PageLabels", labelTree, 0);
    }
    if (!ownParts) {
        return;
    }
    if (own->joinsLayers) {
        own->joinedLayers = take(1);
        catalog.setReference("/OCProperties", own->joinedLayers, 0);
    }
    if (own->joinsThreads) {
        own->threadArray = take(1);
        catalog.setReference(own->threads.catalogKey(), own->threadArray, 0);
    }
    if (own->joinsFiles) {
        own->fileArray = take(1);
        catalog.setReference(own->files.catalogKey(), own->fileArray, 0);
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
        namesText.append("\n/Dests " + TokenSyntax::referenceText(destinationTree, 0));
    }
    if (attachmentTree != 0) {
        namesText.append("\n/EmbeddedFiles " + TokenSyntax::referenceText(attachmentTree, 0));
    }
    namesText.append("\n>>");
    catalog.setReference("/Names", namesDictionary, 0);
}

void DocumentPartsJoin::writeJoinedParts(Parts parts, const Renumbering& numbering,
                                         MergeOutput& output) const
{
    if (parts != Parts::OfTheJoin) {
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
            namesText.writeObject(namesDictionary, numbering, output);
        }
        if (joinedForm != 0) {
            form.write(joinedForm, numbering, output);
        }
        if (labelTree != 0) {
            labels.writeTree(labelTree, numbering, output);
        }
    }
    if (parts == Parts::Kept) {
        return;
    }
    own->structure.write(numbering, output);
    if (own->joinedLayers != 0) {
        own->layers.write(own->joinedLayers, numbering, output);
    }
    if (own->threadArray != 0) {
        own->threads.write(own->threadArray, numbering, output);
    }
    if (own->fileArray != 0) {
        own->files.write(own->fileArray, numbering, output);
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
    own->structure.forEachRename(add);
    return made;
}
