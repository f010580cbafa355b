// PageList: the pages of an input in their order, found by walking its page
// tree from the root through /Kids, with the tree's nodes above them (for
// the attributes a page inherits and for telling what a reference to the
// tree leads to). A page selection numbers its pages by this walk, not by
// the root's /Count, which a damaged file may give wrong.
//
// Format notes: a kid with a /Kids array is a node (unless it says it is a
// /Page); any other kid dictionary is a page. A kid met a second time (a
// loop, or a page listed under two parents) is not taken again, and the
// tree is followed only so deep.
#ifndef CORVEX_MERGE_PARTS_PAGELIST_H
#define CORVEX_MERGE_PARTS_PAGELIST_H

#include <cstdint>
#include <functional>
#include <vector>

class PartReader;

class PageList
{
public:
    // Reads the tree whose root is object root; false when the root is no
    // dictionary. With firstOnly, the walk ends at the first page.
    bool read(PartReader& reader, int32_t root, bool firstOnly = false);

    size_t size() const { return pages.size(); }
    int32_t page(size_t index) const { return pages[index]; }
    int32_t root() const { return nodes.empty() ? 0 : nodes.front().number; }
    // Whether object n is a node of the tree (the root included) or a page.
    bool isNode(int32_t n) const { return n > 0 && n < int32_t(kinds.size()) && kinds[n] == Node; }
    bool isPage(int32_t n) const { return n > 0 && n < int32_t(kinds.size()) && kinds[n] == Page; }
    // The nodes above a page, nearest first.
    void forEachAncestor(size_t index, const std::function<void(int32_t node)>& visit) const;

private:
    // Nesting of page tree nodes: real trees are a few levels deep; a
    // balanced tree of this depth holds more pages than any file.
    static constexpr size_t MaxDepth = 64;
    enum Kind : uint8_t
    {
        Unknown,
        Node,
        Page,
    };
    struct TreeNode
    {
        int32_t number;
        int32_t parent; // index in nodes; -1 for the root
    };
    std::vector<TreeNode> nodes;
    std::vector<int32_t> pages;
    std::vector<int32_t> pageParents; // index in nodes, by page
    std::vector<uint8_t> kinds;       // by object number
};

#endif
