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
            uint32_t begin = static_cast<uint32_t>(tree.values.size());
            tree.values.append(pairs.text, value.begin, value.end - value.begin);
            tree.pairs.push_back(Pair{number, begin, static_cast<uint32_t>(tree.values.size()),
                                      static_cast<uint8_t>(side == InputSide::Second ? 1 : 0)});
        });
    if (!whole) {
        std::vector<Pair>().swap(tree.pairs);
        std::string().swap(tree.values);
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

bool ParentTreeJoin::startAfter(int64_t key)
{
    if (key >= LargestKey) {
        return false;
    }
    trees[0].next = std::max(trees[0].next, key + 1);
    return true;
}

bool ParentTreeJoin::join()
{
    shift = trees[0].next;
    if (trees[1].next > LargestKey + 1 - shift) {
        return false;
    }
    joined = std::move(trees[0].pairs);
    for (Pair pair : trees[1].pairs) {
        pair.key += shift;
        joined.push_back(pair);
    }
    std::vector<Pair>().swap(trees[1].pairs);
    return true;
}

std::string_view ParentTreeJoin::valueOf(const Pair& pair) const
{
    return std::string_view(trees[pair.tree].values)
        .substr(pair.valueBegin, pair.valueEnd - pair.valueBegin);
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
        [&](size_t i) {
            writeValueFrom(joined[i].tree == 1 ? InputSide::Second : InputSide::First,
                           valueOf(joined[i]), numbering, output);
        });
}
