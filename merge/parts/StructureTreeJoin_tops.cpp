// StructureTreeJoin: the top elements of both trees: reading the kids of a
// /K, the choice of one Document holding both, and the second's top
// elements edited for their new parent and language.
#include "parts/StructureTreeJoin.h"

#include "io/MergeInput.h"
#include "parts/SecondInputEdits.h"

#include <algorithm>

using namespace ObjectTextScanner;

namespace {
// The namespaces whose standard roles include /Part.
constexpr const char* StandardNamespaces[] = {"http://iso.org/pdf/ssn", "http://iso.org/pdf2/ssn"};

std::string_view spanText(const PartValue& holder, const Value& span)
{
    return std::string_view(holder.text).substr(span.begin, span.end - span.begin);
}
} // namespace

// The kids of holder's /K: an array of them, or the one kid itself.
bool StructureTreeJoin::readKids(PartReader& reader, const PartValue& holder, Kids& kids)
{
    kids = Kids();
    Value k;
    if (!findPartEntry(holder, "/K", k) || reader.namesNothing(k)) {
        return true;
    }
    kids.holder = &holder;
    kids.span = k;
    if (k.kind == TokenKind::ArrayOpen) {
        kids.isArray = true;
    } else if (k.isReference) {
        if (!reader.resolve(holder, k, kids.array)) {
            return false;
        }
        if (kids.array.isArray()) {
            kids.holder = &kids.array;
            kids.span = Value();
            kids.span.kind = TokenKind::ArrayOpen;
            kids.span.end = kids.array.size();
            kids.isArray = true;
        }
    }
    return true;
}

template <typename Visit> void StructureTreeJoin::forEachKid(const Kids& kids, Visit visit)
{
    if (kids.holder == nullptr) {
        return;
    }
    if (!kids.isArray) {
        visit(kids.span);
        return;
    }
    size_t pos = kids.span.begin + 1; // after "["
    Value element;
    while (nextValue(kids.holder->data(), kids.span.end, pos, element)) {
        if (!visit(element)) {
            return;
        }
    }
}

// How many kids there are, counted up to limit.
size_t StructureTreeJoin::kidCount(const Kids& kids, size_t limit)
{
    size_t count = 0;
    forEachKid(kids, [&](const Value&) { return ++count < limit; });
    return count;
}

// The text of the kids as they follow one another in an array.
std::string_view StructureTreeJoin::kidsInner(const Kids& kids)
{
    if (kids.holder == nullptr) {
        return std::string_view();
    }
    std::string_view text = spanText(*kids.holder, kids.span);
    return kids.isArray && text.size() >= 2 ? text.substr(1, text.size() - 2) : text;
}

// Whether each tree is one Document element, the second's in a namespace
// that has /Part, and the first's an object of its own whose kids can be
// read: then the second's becomes the first's last kid.
bool StructureTreeJoin::joinsDocuments(PartReader& first, PartReader& second)
{
    Value top1, top2;
    if (kidCount(sides[0].tops, 2) != 1 || kidCount(sides[1].tops, 2) != 1) {
        return false;
    }
    forEachKid(sides[0].tops, [&top1](const Value& kid) { return (top1 = kid, false); });
    forEachKid(sides[1].tops, [&top2](const Value& kid) { return (top2 = kid, false); });
    PartValue document2, space, uri;
    if (!top1.isReference || !top2.isReference ||
        !first.resolve(*sides[0].tops.holder, top1, firstDocument) ||
        !firstDocument.isDictionary() || !second.resolve(*sides[1].tops.holder, top2, document2) ||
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

// The second input's top elements with their new parent (none: they keep
// theirs) and language; in a join of two trees, put after the first's kids.
void StructureTreeJoin::editSecondTops(const std::string& parent, PartReader& second,
                                       SecondInputEdits& edits)
{
    const Kids& tops = sides[1].tops;
    if (parent.empty() && !needsLanguage) {
        return;
    }
    // In a join of two trees the kids follow the first's as one piece of
    // text, whose edits are those of the elements written in it (in the
    // root's /K); an element of its own is edited where it is copied, as
    // every element is in the second's own root.
    size_t runBegin = NotFound;
    size_t runEnd = 0;
    TextEdits inRun;
    PartValue element;
    forEachKid(tops, [&](const Value& top) {
        runBegin = runBegin == NotFound ? top.begin : runBegin;
        runEnd = top.end;
        bool isElement = second.resolve(*tops.holder, top, element) && element.isDictionary();
        TextEdits made = isElement ? topEdits(element, parent) : TextEdits();
        bool written = mode == Mode::Both && !top.isReference;
        for (TextEdit& edit : made) {
            size_t shift = written ? top.begin - runBegin : element.offset;
            edit.begin += shift;
            edit.end += shift;
            if (written) {
                inRun.push_back(std::move(edit));
            } else {
                edits.add(element.object, edit);
            }
        }
        return true;
    });
    if (mode == Mode::Both && runBegin != NotFound) {
        kidsText.append(" ");
        kidsText.appendEdited(
            std::string_view(tops.holder->text).substr(runBegin, runEnd - runBegin), inRun);
        kidsText.append(" ");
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
