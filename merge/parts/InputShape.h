// InputShape: how a join takes one input other than whole and as it is:
// some of its pages (a page selection), and a bookmark standing for the
// file; and ShapeReport, what shaping it left out.
#ifndef CORVEX_MERGE_PARTS_INPUTSHAPE_H
#define CORVEX_MERGE_PARTS_INPUTSHAPE_H

#include <cstdint>
#include <string>
#include <vector>

struct InputShape
{
    // The pages taken, by index from 0, in output order (repeats allowed);
    // only when selects.
    bool selects = false;
    std::vector<int64_t> pages;
    // One outline item above the input's own outline, titled with the
    // document's title, or else fileName, pointing at its first page taken.
    bool fileBookmark = false;
    std::string fileName;

    bool active() const { return selects || fileBookmark; }
};

struct ShapeReport
{
    int64_t pagesTaken = 0;
    int64_t outlineItemsDropped = 0;
    int64_t outlineItemsRetargeted = 0;
    int64_t linksDropped = 0;
    int64_t destinationsDropped = 0;
    int64_t fieldsDropped = 0;
    // Of the logical structure: elements that held nothing of the pages
    // taken, parent tree entries of no object written, IDs of elements
    // gone, and parent tree keys removed from objects written (that led to
    // no entry left).
    int64_t structureElementsDropped = 0;
    int64_t parentTreeEntriesDropped = 0;
    int64_t idsDropped = 0;
    int64_t structureKeysRemoved = 0;
    // Of article threads: beads on pages left out, threads left without one.
    int64_t beadsDropped = 0;
    int64_t threadsDropped = 0;
    // References to left-out pages made null where no part above handles them.
    int64_t referencesCleared = 0;
    // Parts of the document that a selection leaves out whole.
    std::vector<std::string> partsLeftOut;
};

#endif
