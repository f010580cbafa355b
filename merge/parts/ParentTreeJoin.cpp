#include "parts/ParentTreeJoin.h"

#include "io/MergeOutput.h"
#include "parts/NameTree.h"
#include "parts/TreeWriter.h"

#include <algorithm>

using namespace ObjectTextScanner;

namespace {
constexpr int64_t LargestKey = INT32_MAX;
} // namespace

PartState ParentTreeJoin::read(InputSide side, PartReader& reader, const PartValue& root)
{
    Tree& tree = trees[side == InputSide::Second ? 1 : 0];
    PartValue next;
    int64_t number = 0;
    if (reader.lookup(root, "/ParentTreeNextKey", next) && NameTree::readInteger(next, number) &&
        number > 0) {
        tree.next = std::min(number, LargestKey + 1);
    }
    Value entry;
    if (!findPartEntry(root, "/ParentTree", entry) || reader.namesNothing(entry)) {
        return PartState::Absent;
    }
    PartValue treeRoot;
    if (!reader.resolve(root, entry, treeRoot)) {
        return PartState::Unreadable;
    }
    bool whole = NameTree::walk(
        reader, treeRoot, NameTree::Kind::Numbers,
        [&](const PartValue& pairs, const Value& key, const Value& value) {
            int64_t number = 0;
            if (!NameTree::numberKey(pairs, key, number) || number < 0 || number > LargestKey) {
                return;
            }
            tree.pairs.push_back(
                Pair{number, side, pairs.text.substr(value.begin, value.end - value.begin)});
        });
    if (!whole) {
        tree.pairs.clear();
        return PartState::Unreadable;
    }
    std::stable_sort(tree.pairs.begin(), tree.pairs.end(),
                     [](const Pair& a, const Pair& b) { return a.key < b.key; });
    tree.pairs.erase(std::unique(tree.pairs.begin(), tree.pairs.end(),
                                 [](const Pair& a, const Pair& b) { return a.key == b.key; }),
                     tree.pairs.end());
    if (!tree.pairs.empty()) {
        tree.next = std::max(tree.next, tree.pairs.back().key + 1);
    }
    return PartState::Read;
}

bool ParentTreeJoin::join()
{
    shift = trees[0].next;
    if (trees[1].next > LargestKey + 1 - shift) {
        return false;
    }
    joined = std::move(trees[0].pairs);
    for (Pair& pair : trees[1].pairs) {
        pair.key += shift;
        joined.push_back(std::move(pair));
    }
    std::vector<Pair>().swap(trees[1].pairs);
    return true;
}

int64_t ParentTreeJoin::nextKey() const
{
    return shift + trees[1].next;
}

int32_t ParentTreeJoin::treeObjects() const
{
    return TreeWriter::nodeCount(joined.size());
}

void ParentTreeJoin::writeTree(int32_t firstNumber, const Renumbering& numbering,
                               MergeOutput& output) const
{
    TreeWriter::write(
        output, firstNumber, joined.size(), NameTree::Kind::Numbers,
        [&](size_t i) { output.writeNumber(joined[i].key); },
        [&](size_t i) { writeValueFrom(joined[i].side, joined[i].value, numbering, output); });
}
