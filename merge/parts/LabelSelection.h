// LabelSelection: the page labels of the pages a selection takes, so that
// each keeps the label it had in its document, in the selection's order: a
// new number tree with a range wherever a page's label does not continue
// the one before it (an unlabelled page keeps its page number, as a decimal
// label). Nothing is done for an input without labels.
#ifndef CORVEX_MERGE_PARTS_LABELSELECTION_H
#define CORVEX_MERGE_PARTS_LABELSELECTION_H

#include <cstdint>
#include <vector>

class InputOverlay;
class PartReader;
class ShapeEdits;
struct PartValue;

// pages: the indexes (from 0) of the pages taken, in output order;
// pageCount: the input's pages.
void selectLabels(PartReader& reader, const PartValue& catalog, const std::vector<int64_t>& pages,
                  int64_t pageCount, InputOverlay& overlay, ShapeEdits& edits);

#endif
