#include "JoinedNames.h"

#include "MergeOutput.h"
#include "RenumberedCopy.h"
#include "StringTokens.h"
#include "TreeWriter.h"

#include <algorithm>

void JoinedNames::join()
{
    first.sortByKey();
    second.sortByKey();
    renames.clear();
    renamedBytes.clear();
    auto isUsed = [this](const std::string& candidate) {
        return first.contains(candidate) || second.contains(candidate);
    };
    for (size_t rank = 0; rank < second.size(); ++rank) {
        std::string_view name = second.key(rank);
        if (!first.contains(name)) {
            continue;
        }
        renamedBytes += StringTokens::freshName(std::string(name), isUsed);
        renames.push_back(
            Rename{static_cast<uint32_t>(rank), static_cast<uint32_t>(renamedBytes.size())});
    }

    merged.clear();
    merged.reserve(first.size() + second.size());
    for (size_t rank = 0; rank < first.size(); ++rank) {
        merged.push_back(Item{false, static_cast<uint32_t>(rank)});
    }
    for (size_t rank = 0; rank < second.size(); ++rank) {
        merged.push_back(Item{true, static_cast<uint32_t>(rank)});
    }
    // Every output name is distinct: the second's are renamed where they
    // meet the first's, to names neither has.
    std::sort(merged.begin(), merged.end(),
              [this](const Item& a, const Item& b) { return keyOf(a) < keyOf(b); });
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
            StringTokens::appendString(key, std::string(keyOf(merged[i])));
            output.write(key);
        },
        [&](size_t i) { writeValue(merged[i], numbering, output); });
}
