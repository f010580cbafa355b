// The outline join: the second outline chain is hung after the last item of
// the first, or becomes the first catalog's outline when the first input has
// none. The edited items are written right after the header, so the first
// input's pass finds them placed and leaves them; the catalog's edit is
// made with the other catalog edits.
#ifndef CORVEX_MERGE_PARTS_OUTLINEJOIN_H
#define CORVEX_MERGE_PARTS_OUTLINEJOIN_H

class CatalogEdits;
class MergeInput;
class MergeOutput;
class Renumbering;

void joinOutlines(MergeInput& first, MergeInput& second, const Renumbering& numbering,
                  MergeOutput& output, CatalogEdits& catalog);

#endif
