// StructureTreeJoin: reading both trees, deciding how the second joins the
// first, and the edits and objects that join them.
#include "parts/StructureTreeJoin.h"

#include "io/MergeInput.h"
#include "io/MergeOutput.h"
#include "io/Renumbering.h"
#include "parts/CatalogEdits.h"
#include "parts/NameTree.h"
#include "parts/SecondInputEdits.h"

#include <algorithm>

using namespace ObjectTextScanner;

namespace {
// Role maps that lead from role to role further than this lead nowhere.
constexpr int MaxRoleHops = 8;
// The namespaces whose standard roles include /Part.
constexpr const char* StandardNamespaces[] = {"http://iso.org/pdf/ssn", "http://iso.org/pdf2/ssn"};

std::string reference(int32_t number, int32_t generation)
{
    return std::to_string(number) + " " + std::to_string(generation) + " R";
}

std::string_view spanText(const PartValue& holder, const Value& span)
{
    return std::string_view(holder.text).substr(span.begin, span.end - span.begin);
}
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

// The kids of holder's /K: an array of them, or the one kid itself.
bool StructureTreeJoin::readKids(PartReader& reader, const PartValue& holder, Kids& kids)
{
    kids = Kids();
    kids.holder = holder;
    Value k;
    if (!findPartEntry(holder, "/K", k)) {
        return true;
    }
    PartValue value;
    if (!reader.resolve(holder, k, value)) {
        return false;
    }
    if (!value.isArray()) {
        kids.kids.push_back(Kid{k});
        return true;
    }
    kids.holder = std::move(value);
    forEachElement(kids.holder, [&kids](const Value& element) { kids.kids.push_back(Kid{element}); });
    return true;
}

// The catalog's language and marks.
void StructureTreeJoin::readMarks(Side& side, PartReader& reader, const PartValue& catalog)
{
    PartValue language;
    if (reader.lookup(catalog, "/Lang", language) &&
        language.kind == TokenKind::String) {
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

void StructureTreeJoin::join(PartReader& first, PartReader& second, SecondInputEdits& edits)
{
    Side& one = sides[0];
    Side& two = sides[1];
    mode = Mode::None;
    if (two.state != PartState::Read || (one.state == PartState::Absent && !two.rootIndirect)) {
        // The second's tree is left out: its keys must not lead into the first's.
        if (one.state != PartState::Absent) {
            edits.removeStructParents();
        }
        return;
    }
    needsLanguage = !two.languageText.empty() && two.language != one.language;
    if (one.state == PartState::Absent) {
        mode = Mode::SecondOnly;
        secondRootGeneration = second.source().entryGeneration(two.root.object);
        edits.keepApart(two.root.object);
        editSecondTops(std::string(), second, edits);
        return;
    }
    // The first's root is joined in place: it must be an object of its own,
    // none that the join writes otherwise.
    MergeInput& input = first.source();
    int32_t root = one.root.object;
    if (one.state != PartState::Read || !one.rootIndirect || root == input.rootNumber() ||
        root == input.pagesRoot() || !readDetails(InputSide::First, first) ||
        !readDetails(InputSide::Second, second) || !parentTree.join()) {
        edits.removeStructParents();
        return;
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
    kidsText.append("[");
    appendKids(documents ? documentKids : one.tops, InputSide::First);
    int32_t parent = documents ? firstDocument.object : root;
    editSecondTops(reference(parent, input.entryGeneration(parent)), second, edits);
    kidsText.append(" ]");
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

// Whether each tree is one Document element, the second's in a namespace
// that has /Part, and the first's an object of its own whose kids can be
// read: then the second's becomes the first's last kid.
bool StructureTreeJoin::joinsDocuments(PartReader& first, PartReader& second)
{
    const Kids& tops1 = sides[0].tops;
    const Kids& tops2 = sides[1].tops;
    if (tops1.kids.size() != 1 || tops2.kids.size() != 1 || !tops1.kids[0].span.isReference ||
        !tops2.kids[0].span.isReference) {
        return false;
    }
    PartValue document2, space, uri;
    if (!first.resolve(tops1.holder, tops1.kids[0].span, firstDocument) ||
        !firstDocument.isDictionary() ||
        !second.resolve(tops2.holder, tops2.kids[0].span, document2) ||
        !document2.isDictionary() || typeOf(sides[0], first, firstDocument) != "Document" ||
        typeOf(sides[1], second, document2) != "Document") {
        return false;
    }
    MergeInput& input = first.source();
    int32_t n = firstDocument.object;
    if (n == input.rootNumber() || n == input.pagesRoot() || n == sides[0].root.object) {
        return false;
    }
    Value entry;
    if (findPartEntry(document2, "/NS", entry)) {
        if (!second.resolve(document2, entry, space) || !second.lookup(space, "/NS", uri)) {
            return false;
        }
        std::string name = uri.decoded();
        if (std::find(std::begin(StandardNamespaces), std::end(StandardNamespaces), name) ==
            std::end(StandardNamespaces)) {
            return false;
        }
    }
    return readKids(first, firstDocument, documentKids);
}

void StructureTreeJoin::appendKids(const Kids& kids, InputSide side)
{
    for (const Kid& kid : kids.kids) {
        kidsText.append(" ");
        kidsText.appendFrom(side, spanText(kids.holder, kid.span));
    }
}

// The second input's top elements with their new parent (none: they keep
// theirs) and language; in a join of two trees, put after the first's kids.
void StructureTreeJoin::editSecondTops(const std::string& parent, PartReader& second,
                                       SecondInputEdits& edits)
{
    const Kids& tops = sides[1].tops;
    if (parent.empty() && !needsLanguage) {
        return;
    }
    PartValue element;
    for (const Kid& top : tops.kids) {
        std::string_view text = spanText(tops.holder, top.span);
        bool isElement = second.resolve(tops.holder, top.span, element) && element.isDictionary();
        TextEdits made = isElement ? topEdits(element, parent) : TextEdits();
        if (mode == Mode::Both) {
            kidsText.append(" ");
            if (!top.span.isReference) {
                kidsText.appendEdited(text, made); // an element written in its root's /K
                continue;
            }
            kidsText.appendFrom(InputSide::Second, text);
        }
        for (TextEdit& edit : made) {
            edit.begin += element.offset;
            edit.end += element.offset;
            edits.add(element.object, edit);
        }
    }
}

// The edits of one top element, positions from its "<<".
TextEdits StructureTreeJoin::topEdits(const PartValue& element, const std::string& parent) const
{
    TextEdits made;
    std::string insertion;
    Value entry;
    if (!parent.empty()) {
        if (findPartEntry(element, "/P", entry)) {
            made.push_back(TextEdit{entry.begin, entry.end, parent});
        } else {
            insertion += "\r/P " + parent;
        }
    }
    if (documents && findPartEntry(element, "/S", entry)) {
        made.push_back(TextEdit{entry.begin, entry.end, "/Part"});
    }
    if (needsLanguage && !findPartEntry(element, "/Lang", entry)) {
        insertion += "\r/Lang " + sides[1].languageText;
    }
    if (!insertion.empty()) {
        made.push_back(TextEdit{2, 2, insertion});
    }
    std::sort(made.begin(), made.end(),
              [](const TextEdit& a, const TextEdit& b) { return a.begin < b.begin; });
    return made;
}

int32_t StructureTreeJoin::objectCount() const
{
    if (mode != Mode::Both) {
        return 0;
    }
    return 1 + (parentTree.empty() ? 0 : parentTree.treeObjects()) +
           (sides[1].hasClassMap ? 1 : 0) + (joinsIds ? ids.treeObjects() : 0) +
           (sides[1].hasNamespaces ? 1 : 0);
}

void StructureTreeJoin::number(int32_t firstNumber, const Renumbering& numbering,
                               CatalogEdits& catalog)
{
    if (mode == Mode::None) {
        return;
    }
    joinMarks(catalog);
    if (mode == Mode::SecondOnly) {
        catalog.setReference("/StructTreeRoot", numbering.shiftSecondNumber(sides[1].root.object),
                             secondRootGeneration);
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
    catalog.setObjectValue(documents ? firstDocument.object : root, "/K", reference(kidsArray, 0));
    if (!parentTree.empty()) {
        parentTreeRoot = take(parentTree.treeObjects());
        catalog.setObjectValue(root, "/ParentTree", reference(parentTreeRoot, 0));
    }
    if (parentTree.nextKey() > 0) {
        catalog.setObjectValue(root, "/ParentTreeNextKey", std::to_string(parentTree.nextKey()));
    }
    if (!roleMapText.empty()) {
        catalog.setObjectValue(root, "/RoleMap", roleMapText);
    }
    if (sides[1].hasClassMap) {
        classMapObject = take(1);
        catalog.setObjectValue(root, "/ClassMap", reference(classMapObject, 0));
    }
    if (joinsIds) {
        idTreeRoot = take(ids.treeObjects());
        catalog.setObjectValue(root, "/IDTree", reference(idTreeRoot, 0));
    }
    if (sides[1].hasNamespaces) {
        namespacesArray = take(1);
        catalog.setObjectValue(root, "/Namespaces", reference(namespacesArray, 0));
    }
}

void StructureTreeJoin::write(const Renumbering& numbering, MergeOutput& output) const
{
    if (kidsArray != 0) {
        output.beginObject(kidsArray);
        kidsText.write(numbering, output);
        output.endObject();
    }
    if (parentTreeRoot != 0) {
        parentTree.writeTree(parentTreeRoot, numbering, output);
    }
    if (classMapObject != 0) {
        output.beginObject(classMapObject);
        classMapText.write(numbering, output);
        output.endObject();
    }
    if (idTreeRoot != 0) {
        ids.writeTree(idTreeRoot, numbering, output);
    }
    if (namespacesArray != 0) {
        writeNamespaces(namespacesArray, numbering, output);
    }
}
