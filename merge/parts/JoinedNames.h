// JoinedNames: one name tree of both inputs (destinations or attachments)
// joined into one. The first input's names keep their names; a second-input
// name that the first also has is renamed to one neither input has (its name
// followed by "-2", or "-3" when that is taken, and so on), so that both
// keep their own value. Every entry keeps its value's text; a second-input
// value has its references mapped as it is written.
#ifndef CORVEX_MERGE_PARTS_JOINEDNAMES_H
#define CORVEX_MERGE_PARTS_JOINEDNAMES_H

#include "parts/NameEntries.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class MergeOutput;
class Renumbering;

class JoinedNames
{
public:
    NameEntries first;
    NameEntries second;

    // Sorts both inputs' entries and renames the second's that clash.
    void join();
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
    const Rename* renameOf(size_t secondRank) const;
    std::string_view newName(const Rename& rename) const;
    std::string_view keyOf(const Item& item) const;
    std::string_view valueOf(const Item& item) const;
    void writeValue(const Item& item, const Renumbering& numbering, MergeOutput& output) const;

    std::vector<Rename> renames; // by rank
    std::string renamedBytes;
    std::vector<Item> merged;
};

#endif
