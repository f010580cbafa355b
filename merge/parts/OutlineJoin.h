// The outline join: the second outline chain is hung after the last item of
// the first, or becomes the first catalog's outline when the first input has
// none. The edited items are written right after the header, so the first
// input's pass finds them placed and leaves them; the catalog's edit is
// made with the other catalog edits.
#ifndef CORVEX_MERGE_PARTS_OUTLINEJOIN_H
#define CORVEX_MERGE_PARTS_OUTLINEJOIN_H

#include <cstdint>

class CatalogEdits;
class MergeInput;
class MergeOutput;
class Renumbering;

void joinOutlines(MergeInput& first, MergeInput& second, const Renumbering& numbering,
                  MergeOutput& output, CatalogEdits& catalog);

// A list's outline: its files' chains hung one after another, kept by the
// chain's ends, so that the items the joins change are written as late as
// they can be: a list file's last item when the next file's chain follows
// it, the first input's own last item and the outline root once, after the
// list's last file. Output numbers throughout.
struct ListOutline
{
    struct Item
    {
        int32_t number = 0;
        int32_t generation = 0;
    };
    Item root;      // 0: no outline yet
    Item lastItem;  // of the chain so far
    bool named = false;       // the catalog is to name root: the first input had none
    bool rootChanged = false; // root's /Last is to be written
    Item firstLastItem;       // the first input's last item, and the /Next it gets
    Item firstNext;
};

// The first input's outline as the list's start.
ListOutline startListOutline(MergeInput& first);
// Hangs second's chain after the list's; a last item of a list file (a
// number from firstNewNumber on) gets its /Next now, read from the output
// so far (first).
void joinListOutline(MergeInput& first, MergeInput& second, const Renumbering& numbering,
                     int32_t firstNewNumber, MergeOutput& output, ListOutline& outline);
// After the list's last file: the first input's last item and the root
// written, and the catalog's edit that names a new outline.
void finishListOutline(MergeInput& first, const ListOutline& outline, MergeOutput& output,
                       CatalogEdits& catalog);

#endif
