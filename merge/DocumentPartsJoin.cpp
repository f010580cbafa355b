#include "DocumentPartsJoin.h"

#include "CatalogEdits.h"
#include "MergeInput.h"
#include "MergeOutput.h"
#include "NameTree.h"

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

void DocumentPartsJoin::findParts(MergeInput& first, MergeInput& second, MergeOutput& output,
                                  CatalogEdits& catalog)
{
    PartReader reader1(first);
    PartReader reader2(second);
    PartValue catalog1, catalog2;
    if (!reader1.readObject(first.rootNumber(), catalog1) || !catalog1.isDictionary() ||
        !reader2.readObject(second.rootNumber(), catalog2) || !catalog2.isDictionary()) {
        return;
    }
    // The second input's parts first: the first's are read only for a part
    // the second has, so a job whose second input has none reads nothing more.
    PartValue names1, names2;
    bool hasNames2 = readNamesDictionary(reader2, catalog2, names2) == PartState::Read;
    bool joinDestinations = destinations.read(InputSide::Second, reader2, catalog2,
                                              hasNames2 ? &names2 : nullptr) == PartState::Read &&
                            destinations.secondHasNames();
    bool joinAttachments = readAttachments(reader2, hasNames2 ? &names2 : nullptr,
                                           attachments.second) == PartState::Read &&
                           !attachments.second.empty();
    bool joinForm = form.read(InputSide::Second, reader2, catalog2) == PartState::Read &&
                    form.secondAddsFields();

    PartState names1State = PartState::Absent;
    if (joinDestinations || joinAttachments) {
        names1State = readNamesDictionary(reader1, catalog1, names1);
        const PartValue* names = names1State == PartState::Read ? &names1 : nullptr;
        joinDestinations =
            joinDestinations && names1State != PartState::Unreadable &&
            destinations.read(InputSide::First, reader1, catalog1, names) != PartState::Unreadable;
        joinAttachments =
            joinAttachments && names1State != PartState::Unreadable &&
            readAttachments(reader1, names, attachments.first) != PartState::Unreadable;
    }
    joinForm = joinForm && form.read(InputSide::First, reader1, catalog1) != PartState::Unreadable;
    int32_t pages1 = first.pageCount();
    int32_t pages2 = second.pageCount();
    labels.read(InputSide::Second, reader2, catalog2, pages2);
    bool joinLabels =
        labels.read(InputSide::First, reader1, catalog1, pages1) != PartState::Unreadable &&
        labels.join(pages1, pages2);

    if (joinDestinations) {
        destinations.join();
        if (destinations.hasRenames()) {
            edits.setDestinationRenames([this](std::string_view name, std::string& newName) {
                return destinations.renamed(name, newName);
            });
        }
    }
    if (joinAttachments) {
        attachments.join();
    }
    if (joinForm) {
        form.join(reader1, reader2, edits);
        if (form.hasFontRenames()) {
            edits.setFontRenames([this](std::string_view name, std::string& newName) {
                return form.renamedFont(name, newName);
            });
        }
    }

    int32_t count = 0;
    if (joinDestinations || joinAttachments) {
        count += 1; // the names dictionary
    }
    if (joinDestinations) {
        count += destinations.treeObjects() + (destinations.secondHasDictionary() ? 1 : 0);
    }
    if (joinAttachments) {
        count += attachments.treeObjects();
    }
    if (joinForm) {
        count += 1;
    }
    if (joinLabels) {
        count += labels.treeObjects();
    }
    if (count == 0) {
        return;
    }
    int32_t next = output.addObjects(count);
    auto take = [&next](int32_t objects) {
        int32_t number = next;
        next += objects;
        return number;
    };
    if (joinDestinations) {
        destinationTree = take(destinations.treeObjects());
        if (destinations.secondHasDictionary()) {
            destinationDictionary = take(1);
            catalog.setReference("/Dests", destinationDictionary, 0);
        }
    }
    if (joinAttachments) {
        attachmentTree = take(attachments.treeObjects());
    }
    if (joinDestinations || joinAttachments) {
        namesDictionary = take(1);
        joinNamesDictionary(names1State == PartState::Read ? &names1 : nullptr, catalog);
    }
    if (joinForm) {
        joinedForm = take(1);
        catalog.setReference("/AcroForm", joinedForm, 0);
    }
    if (joinLabels) {
        labelTree = take(labels.treeObjects());
        catalog.setReference("/PageLabels", labelTree, 0);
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
}
