#include "parts/PageList.h"

#include "io/MergeInput.h"
#include "parts/PartReader.h"

using namespace ObjectTextScanner;

namespace {
bool isPageType(const PartValue& dictionary)
{
    Value type;
    return findPartEntry(dictionary, "/Type", type) && type.kind == TokenKind::Name &&
           tokenIs(dictionary.data(), Token{type.kind, type.begin, type.end}, "/Page");
}
} // namespace

bool PageList::read(PartReader& reader, int32_t root, bool firstOnly)
{
    nodes.clear();
    pages.clear();
    pageParents.clear();
    kinds.assign(static_cast<size_t>(std::max(reader.source().count(), 0)), Unknown);
    PartValue dictionary;
    if (root <= 0 || root >= int32_t(kinds.size()) || !reader.readObject(root, dictionary) ||
        !dictionary.isDictionary()) {
        return false;
    }
    // Depth first, kids in their order: each entry is a kid still to visit.
    struct Pending
    {
        int32_t number;
        int32_t parent;
        size_t depth;
    };
    std::vector<Pending> pending{Pending{root, -1, 0}};
    std::vector<int32_t> kids;
    PartValue kidArray;
    while (!pending.empty()) {
        Pending next = pending.back();
        pending.pop_back();
        if (kinds[next.number] != Unknown || !reader.readObject(next.number, dictionary) ||
            !dictionary.isDictionary()) {
            continue;
        }
        bool node = reader.lookup(dictionary, "/Kids", kidArray) && kidArray.isArray() &&
                    !(next.parent >= 0 && isPageType(dictionary));
        if (!node) {
            if (next.parent < 0) {
                // A page used as the root of its tree is its only page.
                kinds[next.number] = Page;
                pages.push_back(next.number);
                pageParents.push_back(-1);
                return true;
            }
            kinds[next.number] = Page;
            pages.push_back(next.number);
            pageParents.push_back(next.parent);
            if (firstOnly) {
                return true;
            }
            continue;
        }
        kinds[next.number] = Node;
        int32_t index = static_cast<int32_t>(nodes.size());
        nodes.push_back(TreeNode{next.number, next.parent});
        if (next.depth >= MaxDepth) {
            continue;
        }
        kids.clear();
        forEachElement(kidArray, [&](const Value& kid) {
            if (kid.isReference && kid.reference.number > 0 &&
                kid.reference.number < int32_t(kinds.size())) {
                kids.push_back(kid.reference.number);
            }
        });
        for (auto kid = kids.rbegin(); kid != kids.rend(); ++kid) {
            pending.push_back(Pending{*kid, index, next.depth + 1});
        }
    }
    return true;
}

void PageList::forEachAncestor(size_t index, const std::function<void(int32_t node)>& visit) const
{
    for (int32_t node = pageParents[index]; node >= 0; node = nodes[node].parent) {
        visit(nodes[node].number);
    }
}
