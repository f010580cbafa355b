#include "parts/StructurePruning.h"

#include "io/InputOverlay.h"
#include "io/MergeInput.h"
#include "parts/NameTree.h"
#include "parts/PageList.h"
#include "parts/ParentTreeKeys.h"
#include "parts/TreeWriter.h"

#include <algorithm>

using namespace ObjectTextScanner;

namespace {
// Elements nested deeper than this are kept as they are, unread: real
// trees are some tens of levels deep.
constexpr size_t MaxDepth = 1000;

bool typeIs(const PartValue& dictionary, const char* type)
{
    Value value;
    return findPartEntry(dictionary, "/Type", value) && value.kind == TokenKind::Name &&
           tokenIs(dictionary.data(), Token{value.kind, value.begin, value.end}, type);
}

std::string spanText(const PartValue& holder, const Value& span)
{
    return holder.text.substr(span.begin, span.end - span.begin);
}

bool isInteger(const uint8_t* text, const Value& value)
{
    int64_t number = 0;
    return !value.isReference && value.kind == TokenKind::Regular &&
           tokenUnsigned(text, Token{value.kind, value.begin, value.end}, number);
}
} // namespace

// An element (or the tree's root) being walked, with its kids still to come.
struct StructurePruning::Frame
{
    PartValue element;
    PartValue kidArray; // the array object /K names, when it names one
    bool kidsInArrayObject = false;
    Value kids; // /K's value in its holder: an array, or the one kid
    bool hasKids = false;
    bool isArray = false;
    size_t pos = 0;      // in an array: where the next kid is looked for
    int32_t ownPage = 0; // its /Pg
    int32_t page = 0;    // of its marked-content ids: its own, or inherited
    int32_t object = 0;  // when an object of its own
    Value span;          // where it stands among its parent's kids
    bool isRoot = false;
    bool keeps = false;      // some kid stays
    bool hadContent = false; // some kid is content, or an element that holds some
    bool lastGone = false;
    std::vector<std::pair<size_t, size_t>> gone; // runs of kids that go, in the holder
    // Elements below that hold nothing at all: they stay where their parent
    // does, and go with it.
    int64_t emptyBelow = 0;
    std::vector<int32_t> emptyObjects;

    const PartValue& holder() const { return kidsInArrayObject ? kidArray : element; }
};

StructurePruning::StructurePruning(PartReader& reader, InputOverlay& overlay, ShapeEdits& edits,
                                   ShapeReport& report, const PageList& pages,
                                   const std::vector<bool>& taken,
                                   const std::unordered_set<int32_t>& dropped)
    : reader(reader), overlay(overlay), edits(edits), report(report), pages(pages), taken(taken),
      dropped(dropped), states(static_cast<size_t>(std::max(reader.source().count(), 0)))
{
}

void StructurePruning::prune(const PartValue& catalog)
{
    Value entry;
    PartValue root;
    if (!findPartEntry(catalog, "/StructTreeRoot", entry) || reader.namesNothing(entry)) {
        return;
    }
    if (!reader.resolve(catalog, entry, root) || !root.isDictionary()) {
        edits.removeEntry(catalog, "/StructTreeRoot");
        report.partsLeftOut.push_back("structure tree");
        return;
    }
    pruneElements(root);
    pruneIds(root);
    if (!readParentTree(root)) {
        edits.removeEntry(root, "/ParentTree");
        report.partsLeftOut.push_back("a parent tree that cannot be read");
    } else if (parentTree != 0) {
        edits.setEntry(root, "/ParentTree", std::to_string(parentTree) + " 0 R");
    }
}

void StructurePruning::readKids(Frame& frame)
{
    Value k;
    if (!findPartEntry(frame.element, "/K", k) || reader.namesNothing(k)) {
        return;
    }
    frame.hasKids = true;
    frame.kids = k;
    if (k.kind == TokenKind::ArrayOpen) {
        frame.isArray = true;
    } else if (k.isReference && reader.resolve(frame.element, k, frame.kidArray) &&
               frame.kidArray.isArray()) {
        frame.kidsInArrayObject = true;
        frame.isArray = true;
        frame.kids = Value();
        frame.kids.kind = TokenKind::ArrayOpen;
        frame.kids.end = frame.kidArray.size();
    }
    frame.pos = frame.kids.begin + 1; // after "[", when an array
}

// Depth first, kids in their order; an element is decided once its kids are.
void StructurePruning::pruneElements(const PartValue& root)
{
    std::vector<Frame> stack(1);
    stack[0].element = root;
    stack[0].isRoot = true;
    stack[0].object = root.object;
    if (tracked(root.object)) {
        states[root.object] = Open;
    }
    readKids(stack[0]);
    while (!stack.empty()) {
        if (stack.back().hasKids) {
            nextKid(stack);
        } else {
            close(stack);
        }
    }
}

// The next kid of the element on top: content decided at once, an element
// walked in turn (its frame pushed).
void StructurePruning::nextKid(std::vector<Frame>& stack)
{
    Frame& top = stack.back();
    Value kid;
    if (!top.isArray) {
        kid = top.kids;
        top.hasKids = false;
    } else if (!nextValue(top.holder().data(), top.kids.end, top.pos, kid)) {
        top.hasKids = false;
        return;
    }
    const PartValue& holder = top.holder();
    if (isInteger(holder.data(), kid)) {
        record(top, kid, stays(top.page));
        return;
    }
    PartValue value;
    if ((!kid.isReference && kid.kind != TokenKind::DictOpen) ||
        !reader.resolve(holder, kid, value)) {
        return; // neither content nor an element: left as it is
    }
    if (!value.isDictionary()) {
        int64_t number = 0;
        if (NameTree::readInteger(value, number)) {
            record(top, kid, stays(top.page));
        }
        return;
    }
    if (typeIs(value, "/MCR") || typeIs(value, "/OBJR")) {
        record(top, kid, contentStays(value, top.page));
        return;
    }
    int32_t object = kid.isReference ? kid.reference.number : 0;
    uint8_t state = tracked(object) ? states[object] : static_cast<uint8_t>(Unseen);
    if (state != Unseen || stack.size() >= MaxDepth) {
        // Met before (a loop keeps what it leads to), or too deep to read.
        record(top, kid, state != Removed);
        return;
    }
    if (tracked(object)) {
        states[object] = Open;
    }
    Frame child;
    child.element = std::move(value);
    child.object = object;
    child.span = kid;
    child.ownPage = pageOf(child.element);
    child.page = child.ownPage != 0 ? child.ownPage : top.page;
    readKids(child);
    stack.push_back(std::move(child));
}

void StructurePruning::record(Frame& parent, const Value& kid, bool stays)
{
    parent.hadContent = true;
    if (stays) {
        parent.keeps = true;
        parent.lastGone = false;
        return;
    }
    if (parent.lastGone) {
        parent.gone.back().second = kid.end;
    } else {
        parent.gone.emplace_back(kid.begin, kid.end);
    }
    parent.lastGone = true;
}

// An element whose kids are all decided: it stays or goes, and its parent
// learns which. One that holds nothing at all (nor do the elements below
// it), on a page taken or on none, is no reason for its parent to stay, but
// stays if it does: a selection of every page keeps the tree as it is.
void StructurePruning::close(std::vector<Frame>& stack)
{
    Frame frame = std::move(stack.back());
    stack.pop_back();
    bool empty = !frame.isRoot && !frame.hadContent && stays(frame.page);
    if (empty && !stack.empty()) {
        Frame& parent = stack.back();
        parent.lastGone = false;
        parent.emptyBelow += frame.emptyBelow + 1;
        parent.emptyObjects.insert(parent.emptyObjects.end(), frame.emptyObjects.begin(),
                                   frame.emptyObjects.end());
        if (tracked(frame.object)) {
            states[frame.object] = Kept;
            parent.emptyObjects.push_back(frame.object);
        }
        return;
    }
    bool kept = frame.isRoot || frame.keeps;
    if (kept) {
        // Edits within an element that stays: every element above it stays too.
        if (!frame.gone.empty() && !frame.isArray) {
            edits.removeEntry(frame.element, "/K");
        }
        for (const auto& run : frame.gone) {
            if (frame.isArray) {
                Value span;
                span.begin = run.first;
                span.end = run.second;
                edits.removeElement(frame.holder(), span);
            }
        }
        if (frame.ownPage != 0 && !taken[frame.ownPage]) {
            edits.removeEntry(frame.element, "/Pg");
        }
    } else {
        report.structureElementsDropped += 1 + frame.emptyBelow;
        for (int32_t n : frame.emptyObjects) {
            states[n] = Removed;
        }
    }
    if (tracked(frame.object)) {
        states[frame.object] = kept ? Kept : Removed;
    }
    if (!stack.empty()) {
        record(stack.back(), frame.span, kept);
    }
}

bool StructurePruning::contentStays(const PartValue& item, int32_t page) const
{
    int32_t own = pageOf(item);
    if (!stays(own != 0 ? own : page)) {
        return false;
    }
    Value object;
    return !typeIs(item, "/OBJR") || !findPartEntry(item, "/Obj", object) || !object.isReference ||
           dropped.count(object.reference.number) == 0;
}

int32_t StructurePruning::pageOf(const PartValue& holder) const
{
    Value page;
    if (!findPartEntry(holder, "/Pg", page) || !page.isReference ||
        !pages.isPage(page.reference.number)) {
        return 0;
    }
    return page.reference.number;
}

// The IDs of the elements that stay; a tree that cannot be read goes, since
// it may name elements that went.
void StructurePruning::pruneIds(const PartValue& root)
{
    Value entry;
    PartValue tree;
    if (!findPartEntry(root, "/IDTree", entry) || reader.namesNothing(entry)) {
        return;
    }
    TreeWriter::TextPairs kept;
    int64_t read = 0;
    bool whole =
        reader.resolve(root, entry, tree) &&
        NameTree::walk(reader, tree, NameTree::Kind::Names,
                       [&](const PartValue& pairs, const Value& key, const Value& value) {
                           ++read;
                           if (!value.isReference || !removed(value.reference.number)) {
                               kept.emplace_back(spanText(pairs, key), spanText(pairs, value));
                           }
                       });
    if (!whole) {
        edits.removeEntry(root, "/IDTree");
        report.partsLeftOut.push_back("an ID tree that cannot be read");
        return;
    }
    report.idsDropped = read - static_cast<int64_t>(kept.size());
    if (report.idsDropped > 0) {
        int32_t ids = TreeWriter::addTo(overlay, NameTree::Kind::Names, kept);
        edits.setEntry(root, "/IDTree", std::to_string(ids) + " 0 R");
    }
}

// The parent tree's entries, each with the objects of its values, but for
// the elements gone; false when it cannot be read.
bool StructurePruning::readParentTree(const PartValue& root)
{
    Value entry;
    PartValue tree, resolved;
    if (!findPartEntry(root, "/ParentTree", entry) || reader.namesNothing(entry)) {
        return true;
    }
    auto addValue = [this](const Value& value) {
        bool stays = value.isReference && !removed(value.reference.number);
        values.push_back(stays ? value.reference.number : 0);
        return stays;
    };
    bool whole = reader.resolve(root, entry, tree) &&
                 NameTree::walk(
                     reader, tree, NameTree::Kind::Numbers,
                     [&](const PartValue& pairs, const Value& key, const Value& value) {
                         int64_t number = 0;
                         if (!NameTree::numberKey(pairs, key, number) || number < 0) {
                             return;
                         }
                         ++entriesRead;
                         Entry read{number, static_cast<uint32_t>(values.size()), 0, false, false};
                         bool stays = false;
                         if (reader.resolve(pairs, value, resolved) && resolved.isArray()) {
                             read.isArray = true;
                             forEachElement(resolved, [&](const Value& element) {
                                 stays = addValue(element) || stays;
                             });
                         } else {
                             stays = addValue(value);
                         }
                         read.valuesEnd = static_cast<uint32_t>(values.size());
                         if (stays) {
                             entries.push_back(read);
                         } else {
                             values.resize(read.valuesBegin);
                         }
                     });
    if (!whole) {
        entries.clear();
        std::vector<int32_t>().swap(values);
        return false;
    }
    // Keys out of order or given twice: the first of a key stands.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.key < b.key; });
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const Entry& a, const Entry& b) { return a.key == b.key; }),
                  entries.end());
    parentTree = overlay.addObjects(1);
    return true;
}

void StructurePruning::visit(int32_t n, const ObjectText& text, TextEdits& made)
{
    (void)n;
    forEachParentTreeKey(text, [&](size_t keyBegin, const Value& value) {
        int64_t key = -1;
        PartValue integer;
        if (value.isReference) {
            if (reader.readObject(value.reference.number, integer)) {
                NameTree::readInteger(integer, key);
            }
        } else {
            Token token{value.kind, value.begin, value.end};
            tokenUnsigned(text.data(), token, key);
        }
        auto found = std::lower_bound(entries.begin(), entries.end(), key,
                                      [](const Entry& entry, int64_t k) { return entry.key < k; });
        if (key >= 0 && found != entries.end() && found->key == key) {
            found->used = true;
            return;
        }
        made.push_back(TextEdit{keyBegin, value.end, std::string()});
        ++report.structureKeysRemoved;
    });
}

void StructurePruning::finish()
{
    if (parentTree == 0) {
        return;
    }
    MergeInput& input = reader.source();
    auto reference = [&](int32_t n) {
        return n != 0 && overlay.kindOf(n) != InputOverlay::Kind::LeftOut ? input.referenceTo(n)
                                                                          : std::string("null");
    };
    TreeWriter::TextPairs kept;
    for (const Entry& entry : entries) {
        if (!entry.used) {
            continue;
        }
        std::string text = entry.isArray ? "[" : "";
        for (uint32_t i = entry.valuesBegin; i < entry.valuesEnd; ++i) {
            text += (i == entry.valuesBegin ? "" : " ") + reference(values[i]);
        }
        kept.emplace_back(std::to_string(entry.key), entry.isArray ? text + "]" : text);
    }
    report.parentTreeEntriesDropped = entriesRead - static_cast<int64_t>(kept.size());
    TreeWriter::addTo(overlay, NameTree::Kind::Numbers, kept, parentTree);
    std::vector<Entry>().swap(entries);
    std::vector<int32_t>().swap(values);
}
