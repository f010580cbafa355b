// ParentTreeJoin: the parent trees of both inputs' logical structure as one
// number tree. A page's /StructParents (an annotation's or XObject's
// /StructParent) is a key of its document's parent tree, whose value leads
// to the structure elements of the page's marked content (or to the one
// element of the annotation or XObject). The first input's keys stay; the
// second's are shifted past them (past the first's /ParentTreeNextKey, or
// its largest key + 1, whichever is greater), as the second input's pages,
// annotations and XObjects are when copied (SecondInputEdits), so that no
// key of one document leads to an element of the other.
//
// Format notes: keys are integers; pairs whose key is no integer, is
// negative, or is given twice (the first is kept) lead nowhere and are
// left out. A second input whose keys would pass the largest integer once
// shifted cannot be joined.
#ifndef CORVEX_MERGE_PARTS_PARENTTREEJOIN_H
#define CORVEX_MERGE_PARTS_PARENTTREEJOIN_H

#include "io/RenumberedCopy.h"
#include "parts/PartReader.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class MergeOutput;
class Renumbering;

class ParentTreeJoin
{
public:
    // Reads the /ParentTree and /ParentTreeNextKey of an input's structure
    // tree root.
    PartState read(InputSide side, PartReader& reader, const PartValue& root);
    // Instead of a first tree: the first input's objects carry keys up to
    // key (without a tree of their own); false past the largest key.
    bool startAfter(int64_t key);
    // After both are read: shifts the second input's keys; false when they
    // cannot be shifted within the integers.
    bool join();
    // How far the second input's keys move.
    int64_t secondShift() const { return shift; }
    // The output's /ParentTreeNextKey.
    int64_t nextKey() const;
    bool empty() const { return joined.empty(); }

    int32_t treeObjects() const;
    void writeTree(int32_t firstNumber, const Renumbering& numbering, MergeOutput& output) const;

private:
    // A tree may hold hundreds of thousands of pairs: their values' texts
    // are kept in one run of bytes, a pair holding where its value begins.
    struct Pair
    {
        int64_t key;
        uint32_t valueBegin; // in its tree's values
        uint32_t valueEnd;
        uint8_t tree; // 0: the first input's, 1: the second's
    };
    struct Tree
    {
        std::vector<Pair> pairs; // sorted by key
        std::string values;
        int64_t next = 0; // past every key, and at least the tree's own next key
    };
    std::string_view valueOf(const Pair& pair) const;

    Tree trees[2];
    std::vector<Pair> joined;
    int64_t shift = 0;
};

#endif
