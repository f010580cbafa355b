// DestinationJoin: the named destinations of both inputs joined. A document
// names its destinations in the name tree of its names dictionary (/Names
// /Dests, names as strings) or, the older way, in the catalog's /Dests
// dictionary (names as name objects); a viewer finds a string in the one and
// a name in the other. The output has one tree with every name of both
// inputs, the /Dests dictionaries folded in, each naming the same page and
// view as in its source; and when the second input has a /Dests dictionary,
// the catalog's /Dests holds both inputs' dictionary names, so that uses
// written as names still find theirs. A second-input name that the first
// input also names (in either form) is renamed, in the tree, in the
// dictionary and in every use (see SecondInputEdits).
#ifndef CORVEX_MERGE_PARTS_DESTINATIONJOIN_H
#define CORVEX_MERGE_PARTS_DESTINATIONJOIN_H

#include "io/RenumberedCopy.h"
#include "parts/JoinedNames.h"
#include "parts/PartReader.h"

class DestinationJoin
{
public:
    // Reads one input's destinations; names: its names dictionary, or null
    // when it has none.
    PartState read(InputSide side, PartReader& reader, const PartValue& catalog,
                   const PartValue* names);
    // Whether the second input names destinations to join.
    bool secondHasNames() const { return !tree.second.empty(); }
    // Forgets what was read of a second input that is not joined.
    void dropSecond()
    {
        tree.second.clear();
        dictionaries[1].clear();
    }
    // Whether the output gets a joined /Dests dictionary: the second input
    // has one (or, in a list, a file joined before had one).
    bool joinsDictionary() const { return !dictionaries[1].empty() || dictionaryKept; }

    // Sorts and renames (JoinedNames::join); the first input's side is
    // taken on the first join only.
    void join();
    // The second input's names kept in output numbers for a list's next
    // join (JoinedNames::keepValues), and sorted in once its last is kept.
    void keepValues(const Renumbering& numbering);
    void settle();
    void dropPending()
    {
        dictionaries[1].clear();
        tree.dropPending();
    }
    bool hasRenames() const { return tree.renamedCount() != 0; }
    const JoinedNames& names() const { return tree; }
    bool renamed(std::string_view name, std::string& newName) const
    {
        return tree.renamed(name, newName);
    }

    // Objects the joined tree takes, and the joined dictionary (one object,
    // when the second input has a dictionary).
    int32_t treeObjects() const { return tree.treeObjects(); }
    void writeTree(int32_t firstNumber, const Renumbering& numbering, MergeOutput& output) const
    {
        tree.writeTree(firstNumber, numbering, output);
    }
    void writeDictionary(int32_t number, const Renumbering& numbering, MergeOutput& output) const;

private:
    JoinedNames tree; // both forms of each input's names
    NameEntries dictionaries[2];
    bool started = false;
    bool dictionaryKept = false; // dictionaries[0] holds a list file's names
    bool unsettled = false;
};

#endif
