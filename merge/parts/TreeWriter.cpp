#include "parts/TreeWriter.h"

#include "io/InputOverlay.h"
#include "io/MergeOutput.h"

#include <algorithm>
#include <vector>

namespace TreeWriter {

namespace {
size_t divideRoundingUp(size_t count, size_t by)
{
    return (count + by - 1) / by;
}

// Nodes per level, leaves first, up to the single root.
std::vector<size_t> levelSizes(size_t pairs)
{
    std::vector<size_t> sizes{divideRoundingUp(pairs > 0 ? pairs : 1, LeafPairs)};
    while (sizes.back() > 1) {
        sizes.push_back(divideRoundingUp(sizes.back(), NodeKids));
    }
    return sizes;
}
class OutputNodes : public NodeSink
{
public:
    explicit OutputNodes(MergeOutput& output) : output(output) {}
    void beginNode(int32_t number) override { output.beginObject(number); }
    void writeText(const char* text) override { output.writeText(text); }
    void writeReference(int32_t number) override { output.writeReference(number, 0); }
    void endNode() override { output.endObject(); }

private:
    MergeOutput& output;
};

class OverlayNodes : public NodeSink
{
public:
    // A node numbered from is written as object to.
    OverlayNodes(InputOverlay& overlay, int32_t from, int32_t to)
        : overlay(overlay), from(from), to(to)
    {
    }
    void beginNode(int32_t n) override
    {
        number = n == from ? to : n;
        text.clear();
    }
    void writeText(const char* more) override { text += more; }
    void writeReference(int32_t n) override { text += std::to_string(n) + " 0 R"; }
    void endNode() override { overlay.setValue(number, 0, text); }
    void append(const std::string& more) { text += more; }

private:
    InputOverlay& overlay;
    int32_t from;
    int32_t to;
    int32_t number = 0;
    std::string text;
};
} // namespace

NodeSink::~NodeSink() = default;

void write(MergeOutput& output, int32_t firstNumber, size_t pairs, NameTree::Kind kind,
           const PairWriter& writeKey, const PairWriter& writeValue)
{
    OutputNodes nodes(output);
    write(nodes, firstNumber, pairs, kind, writeKey, writeValue);
}

int32_t addTo(InputOverlay& overlay, NameTree::Kind kind, const TextPairs& pairs, int32_t root)
{
    int32_t count = nodeCount(pairs.size());
    // The root is the first of the numbers written and no node names it:
    // given a root, the tree is written from the number before the nodes
    // below it, and that number stands for the root.
    int32_t first = root == 0 ? overlay.addObjects(count) : overlay.addObjects(count - 1) - 1;
    OverlayNodes nodes(overlay, first, root == 0 ? first : root);
    write(
        nodes, first, pairs.size(), kind, [&](size_t i) { nodes.append(pairs[i].first); },
        [&](size_t i) { nodes.append(pairs[i].second); });
    return root == 0 ? first : root;
}

int32_t nodeCount(size_t pairs)
{
    size_t total = 0;
    for (size_t size : levelSizes(pairs)) {
        total += size;
    }
    return static_cast<int32_t>(total);
}

void write(NodeSink& output, int32_t firstNumber, size_t pairs, NameTree::Kind kind,
           const PairWriter& writeKey, const PairWriter& writeValue)
{
    std::vector<size_t> sizes = levelSizes(pairs);
    // Numbers are given from the root down, level by level: the first node
    // of each level, and how many pairs one node of each level spans.
    size_t levels = sizes.size();
    std::vector<int32_t> levelFirst(levels);
    std::vector<size_t> span(levels);
    int32_t number = firstNumber;
    for (size_t level = levels; level-- > 0;) {
        levelFirst[level] = number;
        number += static_cast<int32_t>(sizes[level]);
    }
    span[0] = LeafPairs;
    for (size_t level = 1; level < levels; ++level) {
        span[level] = span[level - 1] * NodeKids;
    }
    const char* pairsKey = kind == NameTree::Kind::Names ? "/Names [" : "/Nums [";

    for (size_t level = levels; level-- > 0;) {
        bool isRoot = level + 1 == levels;
        for (size_t node = 0; node < sizes[level]; ++node) {
            size_t firstPair = node * span[level];
            size_t lastPair = std::min(firstPair + span[level], pairs) - 1;
            output.beginNode(levelFirst[level] + static_cast<int32_t>(node));
            output.writeText("<<");
            if (level == 0) {
                output.writeText(pairsKey);
                for (size_t i = firstPair; i <= lastPair && i < pairs; ++i) {
                    output.writeText("\n");
                    writeKey(i);
                    output.writeText(" ");
                    writeValue(i);
                }
                output.writeText("\n]");
            } else {
                output.writeText("/Kids [");
                size_t firstKid = node * NodeKids;
                size_t kidEnd = std::min(firstKid + NodeKids, sizes[level - 1]);
                for (size_t kid = firstKid; kid < kidEnd; ++kid) {
                    output.writeReference(levelFirst[level - 1] + static_cast<int32_t>(kid));
                    output.writeText(" ");
                }
                output.writeText("]");
            }
            if (!isRoot && pairs > 0) {
                output.writeText("\n/Limits [");
                writeKey(firstPair);
                output.writeText(" ");
                writeKey(lastPair);
                output.writeText("]");
            }
            output.writeText(">>");
            output.endNode();
        }
    }
}

} // namespace TreeWriter
