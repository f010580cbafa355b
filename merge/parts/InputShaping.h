// InputShaping: an input made what InputShape asks before it is joined, by
// showing it through an overlay (InputOverlay), so that the join copies it
// as any other input.
//
// A page selection takes the pages asked for in their order (a page asked
// for again is a copy of it), under a new page tree root, each page with the
// attributes it inherited from the old tree (/Resources, /MediaBox,
// /CropBox, /Rotate) put in its own dictionary. Only what the shaped
// document reaches from its catalog and Info is written (ReachedObjects).
// The objects written are numbered anew, so that the output's table holds
// them alone. Nothing in it points at a page left out: links to such pages leave their
// pages' /Annots; outline items are dropped or retargeted (OutlineShaping);
// named destinations of left-out pages leave the name tree and the /Dests
// dictionary; fields without a widget on a page taken leave the form
// (FieldPruning); the page labels are those the pages had (LabelSelection);
// an /OpenAction to a page left out is removed; the structure tree keeps
// the structure of the pages taken (StructurePruning) and the article
// threads their beads on them (ThreadPruning); any other reference to a
// page left out becomes null.
//
// A bookmark for the file is a new top-level item over the input's own
// outline, titled by DocumentTitle, pointing at its first page taken.
#ifndef CORVEX_MERGE_PARTS_INPUTSHAPING_H
#define CORVEX_MERGE_PARTS_INPUTSHAPING_H

#include "parts/InputShape.h"

#include <cstdint>

class MergeInput;

// Throws CPdfException when a selection cannot be made: the input's page
// tree cannot be read, or a page asked for is not in it.
void shapeInput(MergeInput& input, const InputShape& shape, ShapeReport& report);

// The pages of an opened input as a selection numbers them; -1 when its
// page tree cannot be read.
int64_t selectablePages(MergeInput& input);

#endif
