#include "parts/SecondInputEdits.h"

#include "io/MergeInput.h"

#include <algorithm>

using namespace ObjectTextScanner;

void SecondInputEdits::shiftStructParents(int64_t by)
{
    structParents = StructParents::Shifted;
    keyShift = by;
}

void SecondInputEdits::removeStructParents()
{
    structParents = StructParents::Removed;
}

bool SecondInputEdits::active() const
{
    return destinations || fonts || roles || classes || ids ||
           structParents != StructParents::Kept || !edits.empty() || !apart.empty();
}

void SecondInputEdits::add(int32_t n, const TextEdit& edit)
{
    edits[n].push_back(edit);
}

const TextEdits* SecondInputEdits::editsOf(int32_t n) const
{
    auto found = edits.find(n);
    return found == edits.end() ? nullptr : &found->second;
}

// Most objects use no name and no key: a look for the keys decides, before
// any lexing.
bool SecondInputEdits::mayUse(std::string_view body) const
{
    auto has = [body](const char* key) { return body.find(key) != std::string_view::npos; };
    return (destinations && (has("/Dest") || has("/GoTo"))) || (fonts && has("/DA")) ||
           ((roles || classes || ids) && has("/S")) || (ids && has("/Headers")) ||
           (structParents != StructParents::Kept && has("/StructParent"));
}

void SecondInputEdits::watch(int32_t n, const ObjectText& text)
{
    size_t from = text.bodyStart();
    size_t end = text.head.streamBegin != NotFound   ? text.head.streamBegin
                 : text.head.endobjBegin != NotFound ? text.head.endobjBegin
                                                     : text.size();
    if (end <= from) {
        return;
    }
    if (mayUse(std::string_view(text.bytes.data() + from, end - from))) {
        findUses(n, text.data(), from, end);
    }
}

void SecondInputEdits::sweepDone(MergeInput& second)
{
    std::sort(indirectNames.begin(), indirectNames.end());
    indirectNames.erase(std::unique(indirectNames.begin(), indirectNames.end()),
                        indirectNames.end());
    ObjectText text;
    for (int32_t n : indirectNames) {
        if (!second.readObjectText(n, text)) {
            continue;
        }
        size_t pos = text.header.objEnd;
        Value value;
        if (nextValue(text.data(), text.size(), pos, value)) {
            renameDestination(n, text.data(), value);
        }
    }
    std::vector<int32_t>().swap(indirectNames);
    resolveIndirectKeys(second);
    // An object met twice (listed twice in a form, say) has its edits twice:
    // the first made of each range is kept.
    for (auto& entry : edits) {
        TextEdits& list = entry.second;
        std::stable_sort(list.begin(), list.end(), [](const TextEdit& a, const TextEdit& b) {
            return a.begin != b.begin ? a.begin < b.begin : a.end < b.end;
        });
        list.erase(std::unique(list.begin(), list.end(),
                               [](const TextEdit& a, const TextEdit& b) {
                                   return a.begin == b.begin && a.end == b.end;
                               }),
                   list.end());
    }
}

// A key written as a reference to an integer object is written as the
// shifted integer itself: the object may serve other values too.
void SecondInputEdits::resolveIndirectKeys(MergeInput& second)
{
    ObjectText text;
    for (const IndirectKey& key : indirectKeys) {
        int64_t number = -1;
        bool valid = false;
        if (second.readObjectText(key.value.reference.number, text)) {
            size_t pos = text.header.objEnd;
            Value value;
            Token token;
            if (nextValue(text.data(), text.size(), pos, value) && !value.isReference &&
                value.kind == TokenKind::Regular) {
                token = Token{value.kind, value.begin, value.end};
                valid = tokenUnsigned(text.data(), token, number);
            }
        }
        editKey(key.holder, key.keyBegin, key.value, number, valid);
    }
    std::vector<IndirectKey>().swap(indirectKeys);
}
