#include "parts/JoinedNames.h"

#include "TokenSyntax.h"
#include "io/MergeOutput.h"
#include "io/RenumberedCopy.h"
#include "parts/TreeWriter.h"
#include "text/StringTokens.h"

#include <algorithm>

void JoinedNames::join()
{
    if (!started) {
        first.sortByKey();
        for (size_t rank = 0; rank < first.size(); ++rank) {
            firstNames.emplace(first.key(rank));
        }
        started = true;
    }
    second.sortByKey();
    renames.clear();
    renamedBytes.clear();
    auto isUsed = [this](const std::string& candidate) {
        return firstNames.count(candidate) != 0 || second.contains(candidate);
    };
    for (size_t rank = 0; rank < second.size(); ++rank) {
        std::string name(second.key(rank));
        if (firstNames.count(name) == 0) {
            continue;
        }
        renamedBytes += StringTokens::freshName(name, isUsed);
        renames.push_back(
            Rename{static_cast<uint32_t>(rank), static_cast<uint32_t>(renamedBytes.size())});
    }
    mergeOrder();
}

void JoinedNames::keepValues(const Renumbering& numbering)
{
    for (size_t rank = 0; rank < second.size(); ++rank) {
        std::string_view name = outputName(rank);
        first.add(name, renumberedValue(second.value(rank), numbering));
        firstNames.emplace(name);
    }
    second.clear();
    renames.clear();
    renamedBytes.clear();
    merged.clear();
    unsettled = true;
}

void JoinedNames::dropPending()
{
    second.clear();
    renames.clear();
    renamedBytes.clear();
    merged.clear();
    unsettled = true;
}

void JoinedNames::settle()
{
    if (unsettled) {
        first.sortByKey();
        mergeOrder();
        unsettled = false;
    }
}

void JoinedNames::mergeOrder()
{
    // The output order, in linear time but for the renamed names: the
    // first input's names, the second's that keep theirs and the renamed
    // ones are each sorted, and distinct from one another (a new name is
    // one neither input has), so one merge of the three gives the order.
    std::vector<uint32_t> renamedOrder(renames.size());
    for (uint32_t i = 0; i < renamedOrder.size(); ++i) {
        renamedOrder[i] = i;
    }
    std::sort(renamedOrder.begin(), renamedOrder.end(),
              [this](uint32_t a, uint32_t b) { return newName(renames[a]) < newName(renames[b]); });
    merged.clear();
    merged.reserve(first.size() + second.size());
    size_t nextFirst = 0;
    size_t nextKept = 0; // second-input rank
    size_t nextRename = 0;
    size_t renameIndex = 0; // renames are by rank: the next rank that is renamed
    auto skipRenamed = [&]() {
        while (renameIndex < renames.size() && renames[renameIndex].rank == nextKept) {
            ++nextKept;
            ++renameIndex;
        }
    };
    skipRenamed();
    for (;;) {
        std::string_view candidates[3];
        bool present[3] = {nextFirst < first.size(), nextKept < second.size(),
                           nextRename < renamedOrder.size()};
        if (present[0]) {
            candidates[0] = first.key(nextFirst);
        }
        if (present[1]) {
            candidates[1] = second.key(nextKept);
        }
        if (present[2]) {
            candidates[2] = newName(renames[renamedOrder[nextRename]]);
        }
        int least = -1;
        for (int i = 0; i < 3; ++i) {
            if (present[i] && (least < 0 || candidates[i] < candidates[least])) {
                least = i;
            }
        }
        if (least < 0) {
            break;
        }
        if (least == 0) {
            merged.push_back(Item{false, static_cast<uint32_t>(nextFirst++)});
        } else if (least == 1) {
            merged.push_back(Item{true, static_cast<uint32_t>(nextKept++)});
            skipRenamed();
        } else {
            merged.push_back(Item{true, renames[renamedOrder[nextRename++]].rank});
        }
    }
}

const JoinedNames::Rename* JoinedNames::renameOf(size_t secondRank) const
{
    auto at =
        std::lower_bound(renames.begin(), renames.end(), secondRank,
                         [](const Rename& rename, size_t rank) { return rename.rank < rank; });
    return at != renames.end() && at->rank == secondRank ? &*at : nullptr;
}

std::string_view JoinedNames::newName(const Rename& rename) const
{
    uint32_t begin = &rename == &renames.front() ? 0 : (&rename - 1)->end;
    return std::string_view(renamedBytes).substr(begin, rename.end - begin);
}

std::string_view JoinedNames::outputName(size_t secondRank) const
{
    const Rename* rename = renameOf(secondRank);
    return rename != nullptr ? newName(*rename) : second.key(secondRank);
}

bool JoinedNames::renamed(std::string_view name, std::string& output) const
{
    if (renames.empty()) {
        return false;
    }
    size_t rank = second.find(name);
    const Rename* rename = rank != NameEntries::NotFound ? renameOf(rank) : nullptr;
    if (rename == nullptr) {
        return false;
    }
    std::string_view bytes = newName(*rename);
    output.assign(bytes.data(), bytes.size());
    return true;
}

std::string_view JoinedNames::keyOf(const Item& item) const
{
    return item.second ? outputName(item.rank) : first.key(item.rank);
}

std::string_view JoinedNames::valueOf(const Item& item) const
{
    return item.second ? second.value(item.rank) : first.value(item.rank);
}

void JoinedNames::writeValue(const Item& item, const Renumbering& numbering,
                             MergeOutput& output) const
{
    writeValueFrom(item.second ? InputSide::Second : InputSide::First, valueOf(item), numbering,
                   output);
}

int32_t JoinedNames::treeObjects() const
{
    return TreeWriter::nodeCount(merged.size());
}

void JoinedNames::writeTree(int32_t firstNumber, const Renumbering& numbering,
                            MergeOutput& output) const
{
    std::string key;
    TreeWriter::write(
        output, firstNumber, merged.size(), NameTree::Kind::Names,
        [&](size_t i) {
            key.clear();
            TokenSyntax::appendString(key, keyOf(merged[i]));
            output.write(key);
        },
        [&](size_t i) { writeValue(merged[i], numbering, output); });
}
