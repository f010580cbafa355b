// ReachedObjects: what a page selection writes of its input: the objects
// that the shaped document reaches from its catalog and Info, and nothing
// else. A reference that would still lead to a page left out, or to a node
// of the old page tree, from a part that the selection does not shape
// itself (an action of a kept page, a named page, an annotation's reply to
// one on another page) is made null, so that nothing written points at a
// missing page and the walk never enters the pages left out.
#ifndef CORVEX_MERGE_PARTS_REACHEDOBJECTS_H
#define CORVEX_MERGE_PARTS_REACHEDOBJECTS_H

#include <cstdint>
#include <functional>

class InputOverlay;
class MergeInput;

// input shows overlay; leadsNowhere tells the objects no reference may
// lead to. Returns the references made null.
int64_t keepReachedObjects(MergeInput& input, InputOverlay& overlay,
                           const std::function<bool(int32_t n)>& leadsNowhere);

#endif
