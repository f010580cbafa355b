// NameTree: walks a name tree (keys and values in /Names arrays) or a number
// tree (/Nums) of one input, node by node from its root through /Kids, and
// hands every pair to the join that reads it. A tree that cannot be read
// whole is refused, so that a join never writes half of one.
//
// Format notes: hostile trees are met with bounds, not trust: a node reached
// a second time (a cycle, or two parents) is not read again; a tree may not
// hold more pairs than MaxTreeEntries; nodes written inside their parent's
// text may nest only so deep. Keys are handed over as written; their order
// and uniqueness are the collector's business (real files break both).
#ifndef CORVEX_MERGE_PARTS_NAMETREE_H
#define CORVEX_MERGE_PARTS_NAMETREE_H

#include "parts/NameEntries.h"
#include "parts/PartReader.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace NameTree {

enum class Kind
{
    Names,   // /Names [key value ...], keys strings
    Numbers, // /Nums [key value ...], keys integers
};

// Pairs one tree may hold. A real document names some tens of thousands of
// destinations at most (every page, section, figure, equation and citation
// of a long book); this is ten times that, and bounds what a join holds of
// two such trees, renamed, to some tens of megabytes (about 40 bytes a pair
// besides the names' and values' own bytes).
constexpr size_t MaxTreeEntries = 500000;

// pairs: the /Names or /Nums array that holds the pair; key and value: the
// pair's spans in pairs.text.
using Visitor = std::function<void(const PartValue& pairs, const ObjectTextScanner::Value& key,
                                   const ObjectTextScanner::Value& value)>;

// Visits every pair of the tree whose root is given, in tree order; false
// when the tree cannot be read: its root is no dictionary, or it holds more
// than MaxTreeEntries pairs (then it is left as soon as that is known).
bool walk(PartReader& reader, const PartValue& root, Kind kind, const Visitor& visit);

// Reads the pairs of a name tree whose keys are strings (or names) into
// entries, each key as its bytes and each value as its text; false as walk.
bool readNames(PartReader& reader, const PartValue& root, NameEntries& entries);

// The integer that a key of a number tree (its span in holder.text) is;
// false when it is no integer (a reference is none either).
bool numberKey(const PartValue& holder, const ObjectTextScanner::Value& key, int64_t& number);
// The integer a whole value is.
bool readInteger(const PartValue& value, int64_t& number);

} // namespace NameTree

#endif
