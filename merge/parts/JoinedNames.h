// JoinedNames: one name tree of both inputs (destinations or attachments)
// joined into one. The first input's names keep their names; a second-input
// name that the first also has is renamed to one neither input has (its name
// followed by "-2", or "-3" when that is taken, and so on), so that both
// keep their own value. Every entry keeps its value's text; a second-input
// value has its references mapped as it is written.
//
// A list joins each of its files to the names its joins before kept
// (keepValues): the first input's names are read and sorted once, and each
// join costs the second input's names only; the names kept are sorted
// again once, when the tree is written after the last file (settle).
#ifndef CORVEX_MERGE_PARTS_JOINEDNAMES_H
#define CORVEX_MERGE_PARTS_JOINEDNAMES_H

#include "parts/NameEntries.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class MergeOutput;
class Renumbering;

class JoinedNames
{
public:
    NameEntries first;
    NameEntries second;

    // Sorts both inputs' entries and renames the second's that clash (the
    // first input's side is taken on the first join only).
    void join();
    // The second input's entries, under their output names and with their
    // values in output numbers, kept as the first side of the next join.
    void keepValues(const Renumbering& numbering);
    // The entries kept sorted into the tree's order, for its writing.
    void settle();
    // Forgets the second input's entries of a join that failed.
    void dropPending();
    // The new name of a second-input name; false when it keeps its own.
    bool renamed(std::string_view name, std::string& newName) const;
    // The name a second-input entry has in the output.
    std::string_view outputName(size_t secondRank) const;

    size_t size() const { return merged.size(); }
    size_t renamedCount() const { return renames.size(); }
    // Calls visit(old name, new name) for each second-input name renamed.
    template <typename Visit> void forEachRename(Visit visit) const
    {
        for (const Rename& rename : renames) {
            visit(second.key(rename.rank), newName(rename));
        }
    }
    // Objects the joined tree takes.
    int32_t treeObjects() const;
    // Writes the joined name tree as objects firstNumber on.
    void writeTree(int32_t firstNumber, const Renumbering& numbering, MergeOutput& output) const;

private:
    struct Rename
    {
        uint32_t rank; // of the second-input entry
        uint32_t end;  // of its new name in renamedBytes
    };
    // An entry of the output, in the output's order.
    struct Item
    {
        bool second;
        uint32_t rank;
    };
    void mergeOrder();
    const Rename* renameOf(size_t secondRank) const;
    std::string_view newName(const Rename& rename) const;
    std::string_view keyOf(const Item& item) const;
    std::string_view valueOf(const Item& item) const;
    void writeValue(const Item& item, const Renumbering& numbering, MergeOutput& output) const;

    std::vector<Rename> renames; // by rank
    std::string renamedBytes;
    std::vector<Item> merged;
    // The names of the first side, sorted and kept alike.
    std::unordered_set<std::string> firstNames;
    bool started = false;  // the first input's side is taken
    bool unsettled = false; // entries were kept since the last sort
};

#endif
