#include "parts/ParentTreeKeys.h"

#include "io/MergeInput.h"
#include "parts/NameTree.h"
#include "parts/PageList.h"
#include "parts/PartReader.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace ObjectTextScanner;

namespace {
// Resources walked through forms within forms go no deeper than this.
constexpr size_t MaxFormDepth = 32;

size_t headEnd(const ObjectText& text)
{
    return text.head.streamBegin != NotFound   ? text.head.streamBegin
           : text.head.endobjBegin != NotFound ? text.head.endobjBegin
                                               : text.size();
}

// The keys of one document's pages and what they show, walked once each.
class KeyWalk
{
public:
    explicit KeyWalk(PartReader& reader)
        : reader(reader), seen(static_cast<size_t>(std::max(reader.source().count(), 0)))
    {
    }

    int64_t largest = -1;

    void notePage(const PartValue& page);
    // The XObjects of a resource dictionary (holder's span), and those of
    // the forms among them.
    void walkResources(const PartValue& holder, const Value& span, size_t depth);

private:
    void noteKey(const PartValue& holder, const char* key);
    bool firstVisit(const Value& span)
    {
        if (!span.isReference) {
            return true;
        }
        int32_t n = span.reference.number;
        if (n <= 0 || static_cast<size_t>(n) >= seen.size() || seen[n]) {
            return false;
        }
        seen[n] = true;
        return true;
    }
    bool readStreamHead(int32_t n, PartValue& dictionary);

    PartReader& reader;
    std::vector<bool> seen; // resources, XObject dictionaries and XObjects walked
    ObjectText head;
};

void KeyWalk::noteKey(const PartValue& holder, const char* key)
{
    PartValue value;
    int64_t number = 0;
    if (reader.lookup(holder, key, value) && NameTree::readInteger(value, number) && number >= 0) {
        largest = std::max(largest, number);
    }
}

void KeyWalk::notePage(const PartValue& page)
{
    noteKey(page, "/StructParents");
    PartValue annotations, annotation;
    if (reader.lookup(page, "/Annots", annotations)) {
        forEachElement(annotations, [&](const Value& element) {
            if (reader.resolve(annotations, element, annotation)) {
                noteKey(annotation, "/StructParent");
            }
        });
    }
}

void KeyWalk::walkResources(const PartValue& holder, const Value& span, size_t depth)
{
    PartValue resources, xobjects, xobject;
    Value entry;
    if (depth > MaxFormDepth || !firstVisit(span) || !reader.resolve(holder, span, resources) ||
        !findPartEntry(resources, "/XObject", entry) || !firstVisit(entry) ||
        !reader.resolve(resources, entry, xobjects)) {
        return;
    }
    forEachEntry(xobjects, [&](const Token&, const Value& value) {
        if (!value.isReference || !firstVisit(value) ||
            !readStreamHead(value.reference.number, xobject)) {
            return;
        }
        noteKey(xobject, "/StructParent");
        noteKey(xobject, "/StructParents");
        Value inner;
        if (findPartEntry(xobject, "/Resources", inner)) {
            walkResources(xobject, inner, depth + 1);
        }
    });
}

// The dictionary of a stream, without reading its data.
bool KeyWalk::readStreamHead(int32_t n, PartValue& dictionary)
{
    if (!reader.source().readObjectText(n, head, nullptr, StreamData::MayStayInFile)) {
        return false;
    }
    size_t pos = head.header.objEnd;
    Value span;
    if (!nextValue(head.data(), headEnd(head), pos, span) || span.kind != TokenKind::DictOpen) {
        return false;
    }
    dictionary.text.assign(head.bytes, span.begin, span.end - span.begin);
    dictionary.kind = span.kind;
    dictionary.object = n;
    dictionary.offset = span.begin;
    return true;
}
} // namespace

void forEachParentTreeKey(const ObjectText& text,
                          const std::function<void(size_t keyBegin, const Value& value)>& visit)
{
    static const char Key[] = "/StructParent";
    size_t from = text.header.objEnd;
    size_t end = headEnd(text);
    if (end <= from || std::search(text.bytes.begin() + from, text.bytes.begin() + end, Key,
                                   Key + sizeof(Key) - 1) == text.bytes.begin() + end) {
        return;
    }
    size_t pos = from;
    Token token;
    while (nextToken(text.data(), end, pos, token, true)) {
        if (token.kind != TokenKind::Name || (!tokenIs(text.data(), token, "/StructParent") &&
                                              !tokenIs(text.data(), token, "/StructParents"))) {
            continue;
        }
        size_t after = pos;
        Value value;
        if (nextValue(text.data(), end, after, value)) {
            visit(token.begin, value);
            pos = after;
        }
    }
}

int64_t largestParentTreeKey(PartReader& reader, int32_t pagesRoot)
{
    PageList pages;
    if (!pages.read(reader, pagesRoot)) {
        return -1;
    }
    KeyWalk walk(reader);
    PartValue page, node, holder;
    for (size_t index = 0; index < pages.size(); ++index) {
        if (!reader.readObject(pages.page(index), page) || !page.isDictionary()) {
            continue;
        }
        walk.notePage(page);
        // Resources a page lacks come from the nearest node above it that has them.
        Value resources;
        bool found = findPartEntry(page, "/Resources", resources);
        if (found) {
            holder = page;
        }
        pages.forEachAncestor(index, [&](int32_t number) {
            if (!found && reader.readObject(number, node) &&
                findPartEntry(node, "/Resources", resources)) {
                holder = node;
                found = true;
            }
        });
        if (found) {
            walk.walkResources(holder, resources, 0);
        }
    }
    return walk.largest;
}
