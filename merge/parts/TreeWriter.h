// TreeWriter: writes a joined name or number tree as new objects: leaves of
// at most LeafPairs pairs, and above them nodes of at most NodeKids kids,
// up to one root. Every node but the root carries /Limits, the first and
// last key below it, as a viewer's search through the tree needs them.
#ifndef CORVEX_MERGE_PARTS_TREEWRITER_H
#define CORVEX_MERGE_PARTS_TREEWRITER_H

#include "parts/NameTree.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class InputOverlay;
class MergeOutput;

namespace TreeWriter {

// Small nodes keep a viewer's look-up cheap (it reads one leaf), few levels
// keep the tree shallow: 128 of each hold two million pairs in three levels.
constexpr size_t LeafPairs = 128;
constexpr size_t NodeKids = 128;

// Objects a tree of so many pairs (at least one) takes.
int32_t nodeCount(size_t pairs);

// Writes pair i's key or value at the output's position.
using PairWriter = std::function<void(size_t i)>;

// Where the nodes' texts go: the output of a join, or the objects an
// overlay adds to an input (a tree of what a page selection keeps).
class NodeSink
{
public:
    virtual ~NodeSink();
    virtual void beginNode(int32_t number) = 0;
    virtual void writeText(const char* text) = 0;
    virtual void writeReference(int32_t number) = 0;
    virtual void endNode() = 0;
};

// Writes the tree of the given pairs, sorted by key, as objects firstNumber
// (the root) to firstNumber + nodeCount(pairs) - 1; the pair writers write
// where the sink does, in turn with it.
void write(NodeSink& nodes, int32_t firstNumber, size_t pairs, NameTree::Kind kind,
           const PairWriter& writeKey, const PairWriter& writeValue);
// The same into the output, placing each node.
void write(MergeOutput& output, int32_t firstNumber, size_t pairs, NameTree::Kind kind,
           const PairWriter& writeKey, const PairWriter& writeValue);

// The tree of the given pairs (each a key's and a value's text, sorted by
// key) as objects the overlay adds to its input; the number of its root.
// With root, the root is that object, added before (named already by what
// was edited before the pairs were known), and only the nodes below it are
// added.
using TextPairs = std::vector<std::pair<std::string, std::string>>;
int32_t addTo(InputOverlay& overlay, NameTree::Kind kind, const TextPairs& pairs, int32_t root = 0);

} // namespace TreeWriter

#endif
