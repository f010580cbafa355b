// ReachedObjects: what a page selection writes of its input: the objects
// that the shaped document reaches from its catalog and Info, and nothing
// else. A reference that would still lead to a page left out, or to a node
// of the old page tree, from a part that the selection does not shape
// itself (an action of a kept page, a named page, an annotation's reply to
// one on another page) is made null, so that nothing written points at a
// missing page and the walk never enters the pages left out.
#ifndef CORVEX_MERGE_PARTS_REACHEDOBJECTS_H
#define CORVEX_MERGE_PARTS_REACHEDOBJECTS_H

#include "text/ObjectText.h"
#include "text/TextEdit.h"

#include <cstdint>
#include <functional>

class InputOverlay;
class MergeInput;

// Sees each object reached, in the text it reads as, and may add edits of
// that text (in text order, none overlapping a reference it leads through).
using ReachedVisitor = std::function<void(int32_t n, const ObjectText& text, TextEdits& edits)>;

// input shows overlay; leadsNowhere tells the objects no reference may
// lead to; visit (when given) sees what is kept. Returns the references
// made null.
int64_t keepReachedObjects(MergeInput& input, InputOverlay& overlay,
                           const std::function<bool(int32_t n)>& leadsNowhere,
                           const ReachedVisitor& visit = ReachedVisitor());

#endif
