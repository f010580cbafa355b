// StructurePruning: the logical structure of an input as a page selection
// keeps it: the structure of the pages taken, nothing that leads to a page
// left out, no parent tree key that leads nowhere.
//
// An element stays when some of its content (a marked-content id on its
// page, a marked-content or object reference) lies on a page taken, or when
// an element below it stays; content whose page is not known stays. An
// element that keeps nothing leaves its parent's /K, so that a grouping
// element whose kids all go goes with them. An element with no content at
// all (nor any below it), on a page taken or on none, is no reason for its
// parent to stay, but stays where its parent does: a selection of every
// page keeps the whole tree. Content on pages left out (and references to
// links the selection drops) leaves the /K of an element that stays, as
// does its /Pg of a page left out. The tree's root stays, however little is
// left under it. The /IDTree loses the IDs of the elements gone.
//
// The parent tree keeps the entries whose keys the objects written carry
// (pages taken, their annotations, the XObjects they show), each without
// the elements gone; a key that an object written carries without such an
// entry is removed from it, so that none leads to another document's
// elements once the selection is joined. Those keys are found as the
// selection's objects are reached (visit), and the tree is written after
// (finish). A page taken twice is the first copy's: the second copy carries
// no key (InputShaping removes it), since a key names one page's content.
//
// A tree that cannot be read is left out whole, and every key with it.
#ifndef CORVEX_MERGE_PARTS_STRUCTUREPRUNING_H
#define CORVEX_MERGE_PARTS_STRUCTUREPRUNING_H

#include "parts/InputShape.h"
#include "parts/PartReader.h"
#include "parts/ShapeEdits.h"
#include "text/ObjectText.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

class InputOverlay;
class PageList;

class StructurePruning
{
public:
    // taken: by object, the pages the selection takes; dropped: annotations
    // of pages taken that the selection drops.
    StructurePruning(PartReader& reader, InputOverlay& overlay, ShapeEdits& edits,
                     ShapeReport& report, const PageList& pages, const std::vector<bool>& taken,
                     const std::unordered_set<int32_t>& dropped);

    // Before the selection's objects are reached: prunes the tree that the
    // catalog names, if any.
    void prune(const PartValue& catalog);
    // Each object reached, as it reads: its keys without an entry removed.
    void visit(int32_t n, const ObjectText& text, TextEdits& made);
    // Once every object is reached: the parent tree of the keys kept.
    void finish();

private:
    enum State : uint8_t
    {
        Unseen,
        Open,
        Kept,
        Removed,
    };
    struct Frame;
    void pruneElements(const PartValue& root);
    void readKids(Frame& frame);
    void nextKid(std::vector<Frame>& stack);
    void close(std::vector<Frame>& stack);
    static void record(Frame& parent, const ObjectTextScanner::Value& kid, bool stays);
    bool contentStays(const PartValue& item, int32_t page) const;
    // The page of holder's /Pg; 0 when it names none.
    int32_t pageOf(const PartValue& holder) const;
    bool stays(int32_t page) const { return page == 0 || taken[page]; }
    bool tracked(int32_t n) const { return n > 0 && static_cast<size_t>(n) < states.size(); }
    bool removed(int32_t n) const { return tracked(n) && states[n] == Removed; }
    void pruneIds(const PartValue& root);
    bool readParentTree(const PartValue& root);

    PartReader& reader;
    InputOverlay& overlay;
    ShapeEdits& edits;
    ShapeReport& report;
    const PageList& pages;
    const std::vector<bool>& taken;
    const std::unordered_set<int32_t>& dropped;
    std::vector<uint8_t> states; // by object, of the elements met

    // The parent tree's entries that may stay (some element of theirs
    // does), each key with its values' objects (0: null) in values.
    struct Entry
    {
        int64_t key;
        uint32_t valuesBegin;
        uint32_t valuesEnd;
        bool isArray;
        bool used; // an object written carries its key
    };
    std::vector<Entry> entries; // sorted by key
    std::vector<int32_t> values;
    int64_t entriesRead = 0;
    int32_t parentTree = 0; // the new tree's root, 0: none
};

#endif
