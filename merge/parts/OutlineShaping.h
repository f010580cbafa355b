// OutlineShaping: an input's outline as a page selection and a bookmark
// for the file leave it. An item whose destination is a page left out is
// dropped, with the items under it, unless some item under it stays: then
// it stays too and points where the first of them that has a destination
// points (or nowhere). Items without a destination in the document (a web
// link, say) stay. A bookmark for the file is a new item above the input's
// top-level items, pointing at its first page taken. Every item whose links
// change gets them anew (/Parent, /First, /Last, /Prev, /Next and the
// /Count of the items a viewer shows, open or closed as the item was).
#ifndef CORVEX_MERGE_PARTS_OUTLINESHAPING_H
#define CORVEX_MERGE_PARTS_OUTLINESHAPING_H

#include "parts/PartReader.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class DestinationTargets;
class InputOverlay;
class MergeInput;
class ShapeEdits;
struct ShapeReport;

class OutlineShaping
{
public:
    // Reads the outline that the catalog names.
    void read(PartReader& reader, const PartValue& catalog);

    // Drops and retargets items for a selection; isLeftOut tells whether a
    // page object is one the selection leaves out.
    void prune(PartReader& reader, const DestinationTargets& targets,
               const std::function<bool(int32_t page)>& isLeftOut, ShapeReport& report);

    // One item above the top-level ones: title, the text of a string;
    // firstPage, the page it points at.
    void addFileItem(const std::string& title, int32_t firstPage, int32_t firstPageGeneration);

    // The edits of the items and the catalog, and the new objects in overlay.
    void write(MergeInput& input, const PartValue& catalog, ShapeEdits& edits,
               InputOverlay& overlay) const;

private:
    struct Links
    {
        int32_t parent = 0, first = 0, last = 0, prev = 0, next = 0;
        bool hasCount = false;
        int64_t count = 0;
        bool operator==(const Links& other) const;
    };
    struct Item
    {
        int32_t number = 0;
        PartValue dictionary;
        int32_t parent = -1; // index; -1: the root
        std::vector<int32_t> children;
        Links links; // as written
        bool open = false;
        bool hasTarget = false;
        bool lost = false; // its destination is a page left out
        bool kept = true;
        bool retargeted = false;
        std::string newTarget; // "/Dest ..." or "/A ...", or "" for none
    };

    void readChildren(PartReader& reader, int32_t parent, int32_t first, std::vector<bool>& seen);
    bool keepItem(int32_t index, ShapeReport& report);
    std::string firstTargetBelow(int32_t index) const;
    std::vector<int32_t> keptChildren(int32_t parent) const;
    // For each item, the items under it that a viewer shows when it is
    // open; top: the same for the top level.
    std::vector<int64_t> visibleCounts(int64_t& top) const;
    void writeLinks(MergeInput& input, const Item& item, const Links& links,
                    ShapeEdits& edits) const;

    int32_t rootNumber = 0; // 0: none, or not an object of its own
    PartValue root;
    Links rootLinks;
    std::vector<Item> items;
    std::vector<int32_t> topLevel;
    bool fileItem = false;
    std::string fileTitle;
    int32_t filePage = 0;
    int32_t filePageGeneration = 0;
};

#endif
