// StructureTreeJoin: reading both trees, deciding how the second joins the
// first, and the objects that join them.
#include "parts/StructureTreeJoin.h"

#include "TokenSyntax.h"
#include "io/MergeInput.h"
#include "io/Renumbering.h"
#include "parts/CatalogEdits.h"
#include "parts/NameTree.h"
#include "parts/ParentTreeKeys.h"
#include "parts/SecondInputEdits.h"

using namespace ObjectTextScanner;

namespace {
// Role maps that lead from role to role further than this lead nowhere.
constexpr int MaxRoleHops = 8;
// Top elements of the second input's tree that the join edits, each with a
// new parent: real trees hold a few (most hold one Document), a flat one a
// paragraph apiece for some thousand pages; more are not joined, so that
// the edits stay a few megabytes.
constexpr size_t MaxTopElements = 200000;

} // namespace

PartState StructureTreeJoin::read(InputSide side, PartReader& reader, const PartValue& catalog)
{
    Side& read = sides[side == InputSide::Second ? 1 : 0];
    readMarks(read, reader, catalog);
    Value entry;
    if (!findPartEntry(catalog, "/StructTreeRoot", entry)) {
        return read.state = PartState::Absent;
    }
    read.rootIndirect = entry.isReference;
    bool whole = reader.resolve(catalog, entry, read.root) && read.root.isDictionary() &&
                 readKids(reader, read.root, read.tops);
    return read.state = whole ? PartState::Read : PartState::Unreadable;
}

// The catalog's language and marks.
void StructureTreeJoin::readMarks(Side& side, PartReader& reader, const PartValue& catalog)
{
    PartValue language;
    if (reader.lookup(catalog, "/Lang", language) && language.kind == TokenKind::String) {
        side.language = language.decoded();
        side.languageText = language.text;
    }
    Value entry;
    side.hasMarkInfo = findPartEntry(catalog, "/MarkInfo", entry) &&
                       reader.resolve(catalog, entry, side.markInfo) &&
                       side.markInfo.isDictionary();
    if (!side.hasMarkInfo) {
        return;
    }
    const char* const flags[] = {"/Marked", "/UserProperties", "/Suspects"};
    PartValue flag;
    for (int i = 0; i < 3; ++i) {
        side.marks[i] = reader.lookup(side.markInfo, flags[i], flag) && flag.text == "true";
    }
}

// The parts of a tree that a join of two trees joins besides its kids.
bool StructureTreeJoin::readDetails(InputSide side, PartReader& reader)
{
    Side& read = sides[side == InputSide::Second ? 1 : 0];
    if (parentTree.read(side, reader, read.root) == PartState::Unreadable ||
        !readRoleMap(read, reader)) {
        return false;
    }
    Value entry;
    if (findPartEntry(read.root, "/ClassMap", entry) && !reader.namesNothing(entry)) {
        if (!reader.resolve(read.root, entry, read.classMap) || !read.classMap.isDictionary()) {
            return false;
        }
        read.hasClassMap = true;
    }
    if (findPartEntry(read.root, "/IDTree", entry) && !reader.namesNothing(entry)) {
        PartValue tree;
        NameEntries& names = side == InputSide::Second ? ids.second : ids.first;
        if (!reader.resolve(read.root, entry, tree) || !NameTree::readNames(reader, tree, names)) {
            return false;
        }
    }
    if (findPartEntry(read.root, "/Namespaces", entry) && !reader.namesNothing(entry)) {
        if (!reader.resolve(read.root, entry, read.namespaces) || !read.namespaces.isArray()) {
            return false;
        }
        read.hasNamespaces = true;
    }
    return true;
}

bool StructureTreeJoin::join(PartReader& first, PartReader& second, SecondInputEdits& edits)
{
    Side& one = sides[0];
    Side& two = sides[1];
    mode = Mode::None;
    bool joinable = (one.state != PartState::Absent || two.rootIndirect) &&
                    kidCount(two.tops, MaxTopElements + 1) <= MaxTopElements;
    if (two.state != PartState::Read || !joinable) {
        // The second's tree is left out: its keys must not lead into the
        // first's, nor into a tree a later join of a list brings.
        edits.removeStructParents();
        return two.state != PartState::Read;
    }
    needsLanguage = !two.languageText.empty() && two.language != one.language;
    if (one.state == PartState::Absent) {
        // The second's root is copied as it is: it must be an object the copy writes.
        MergeInput& input = second.source();
        int32_t root = two.root.object;
        if (root == input.rootNumber() || root == input.pagesRoot() || root == input.infoNumber() ||
            !shiftPastFirstKeys(first, second, edits)) {
            edits.removeStructParents();
            return false;
        }
        mode = Mode::SecondOnly;
        secondRootGeneration = input.entryGeneration(root);
        edits.keepApart(root);
        editSecondTops(std::string(), second, edits);
        return true;
    }
    // The first's root is joined in place: it must be an object of its own,
    // none that the join writes otherwise.
    MergeInput& input = first.source();
    int32_t root = one.root.object;
    if (one.state != PartState::Read || !one.rootIndirect || root == input.rootNumber() ||
        root == input.pagesRoot() || !readDetails(InputSide::First, first) ||
        !readDetails(InputSide::Second, second) || !parentTree.join()) {
        edits.removeStructParents();
        return false;
    }
    mode = Mode::Both;
    if (parentTree.secondShift() > 0) {
        edits.shiftStructParents(parentTree.secondShift());
    }
    joinRoleMaps();
    if (!roleRenames.empty()) {
        edits.setRoleRenames([this](std::string_view name, std::string& newName) {
            return renamed(roleRenames, name, newName);
        });
    }
    joinClassMaps();
    if (!classRenames.empty()) {
        edits.setClassRenames([this](std::string_view name, std::string& newName) {
            return renamed(classRenames, name, newName);
        });
    }
    joinsIds = !ids.second.empty();
    if (joinsIds) {
        ids.join();
        if (ids.renamedCount() > 0) {
            edits.setIdRenames([this](std::string_view name, std::string& newName) {
                return ids.renamed(name, newName);
            });
        }
    }
    documents = joinsDocuments(first, second);
    kidsText.append("[ ");
    kidsText.append(kidsInner(documents ? documentKids : one.tops));
    int32_t parent = documents ? firstDocument.object : root;
    editSecondTops(input.referenceTo(parent), second, edits);
    kidsText.append("]");
    return true;
}

// A first input without a tree whose pages (annotations, XObjects) still
// carry keys, as a file made from some pages of a tagged one may: the
// second's keys move past them, so that none of the first's leads to an
// element of the second's tree. False when the second's cannot be moved.
bool StructureTreeJoin::shiftPastFirstKeys(PartReader& first, PartReader& second,
                                           SecondInputEdits& edits)
{
    int64_t firstKeys = largestParentTreeKey(first, first.source().pagesRoot());
    if (firstKeys < 0) {
        return true;
    }
    if (parentTree.read(InputSide::Second, second, sides[1].root) == PartState::Unreadable ||
        !parentTree.startAfter(firstKeys) || !parentTree.join()) {
        return false;
    }
    shiftsSecondTree = !parentTree.empty();
    if (shiftsSecondTree) {
        edits.shiftStructParents(parentTree.secondShift());
    }
    return true;
}

bool StructureTreeJoin::renamed(const std::unordered_map<std::string, std::string>& renames,
                                std::string_view name, std::string& newName)
{
    auto found = renames.find(std::string(name));
    if (found == renames.end()) {
        return false;
    }
    newName = found->second;
    return true;
}

// The type of an element after its document's role map (an element of a
// namespace keeps its own: a namespace maps its roles itself).
std::string StructureTreeJoin::typeOf(const Side& side, PartReader& reader,
                                      const PartValue& element) const
{
    PartValue role;
    if (!reader.lookup(element, "/S", role) || role.kind != TokenKind::Name) {
        return std::string();
    }
    std::string type = role.decoded();
    Value space;
    if (findPartEntry(element, "/NS", space)) {
        return type;
    }
    for (int hop = 0; hop < MaxRoleHops; ++hop) {
        auto mapped = side.roleIndex.find(type);
        if (mapped == side.roleIndex.end()) {
            break;
        }
        type = side.roles[mapped->second].value;
    }
    return type;
}

int32_t StructureTreeJoin::objectCount() const
{
    if (mode == Mode::SecondOnly) {
        return shiftsSecondTree ? parentTree.treeObjects() : 0;
    }
    if (mode != Mode::Both) {
        return 0;
    }
    return 1 + (parentTree.empty() ? 0 : parentTree.treeObjects()) +
           (sides[1].hasClassMap ? 1 : 0) + (joinsIds ? ids.treeObjects() : 0) +
           (sides[1].hasNamespaces ? 1 : 0);
}

void StructureTreeJoin::number(int32_t firstNumber, const Renumbering& numbering,
                               CatalogEdits& catalog, SecondInputEdits& edits)
{
    if (mode == Mode::None) {
        return;
    }
    joinMarks(catalog);
    if (mode == Mode::SecondOnly) {
        catalog.setReference("/StructTreeRoot", numbering.shiftSecondNumber(sides[1].root.object),
                             secondRootGeneration);
        if (shiftsSecondTree) {
            parentTreeRoot = firstNumber;
            editSecondRoot(edits);
        }
        return;
    }
    int32_t next = firstNumber;
    auto take = [&next](int32_t objects) {
        int32_t number = next;
        next += objects;
        return number;
    };
    kidsArray = take(1);
    int32_t root = sides[0].root.object;
    catalog.setObjectValue(documents ? firstDocument.object : root, "/K",
                           TokenSyntax::referenceText(kidsArray, 0));
    if (!parentTree.empty()) {
        parentTreeRoot = take(parentTree.treeObjects());
        catalog.setObjectValue(root, "/ParentTree", TokenSyntax::referenceText(parentTreeRoot, 0));
    }
    if (parentTree.nextKey() > 0) {
        catalog.setObjectValue(root, "/ParentTreeNextKey", std::to_string(parentTree.nextKey()));
    }
    if (!roleMapText.empty()) {
        catalog.setObjectValue(root, "/RoleMap", roleMapText);
    }
    if (sides[1].hasClassMap) {
        classMapObject = take(1);
        catalog.setObjectValue(root, "/ClassMap", TokenSyntax::referenceText(classMapObject, 0));
    }
    if (joinsIds) {
        idTreeRoot = take(ids.treeObjects());
        catalog.setObjectValue(root, "/IDTree", TokenSyntax::referenceText(idTreeRoot, 0));
    }
    if (sides[1].hasNamespaces) {
        namespacesArray = take(1);
        catalog.setObjectValue(root, "/Namespaces", TokenSyntax::referenceText(namespacesArray, 0));
    }
}

// The second's root, copied as the output's, names the shifted parent tree.
void StructureTreeJoin::editSecondRoot(SecondInputEdits& edits) const
{
    const PartValue& root = sides[1].root;
    Value entry;
    auto set = [&](const char* key, const std::string& value) {
        if (findPartEntry(root, key, entry)) {
            edits.add(root.object, TextEdit{root.offset + entry.begin, root.offset + entry.end,
                                            TokenSyntax::keptApart(root.data(), root.size(),
                                                                   entry.begin, entry.end, value)});
        } else {
            edits.add(root.object, TextEdit{root.offset + 2, root.offset + 2,
                                            "\r" + std::string(key) + " " + value});
        }
    };
    set("/ParentTree", TokenSyntax::referenceText(parentTreeRoot, 0));
    set("/ParentTreeNextKey", std::to_string(parentTree.nextKey()));
}

void StructureTreeJoin::write(const Renumbering& numbering, MergeOutput& output) const
{
    if (kidsArray != 0) {
        kidsText.writeObject(kidsArray, numbering, output);
    }
    if (parentTreeRoot != 0) {
        parentTree.writeTree(parentTreeRoot, numbering, output);
    }
    if (classMapObject != 0) {
        classMapText.writeObject(classMapObject, numbering, output);
    }
    if (idTreeRoot != 0) {
        ids.writeTree(idTreeRoot, numbering, output);
    }
    if (namespacesArray != 0) {
        writeNamespaces(namespacesArray, numbering, output);
    }
}
