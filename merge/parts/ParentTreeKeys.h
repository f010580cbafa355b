// ParentTreeKeys: the parent tree keys that a document's objects carry: a
// page's /StructParents, an annotation's /StructParent, an XObject's
// /StructParent or /StructParents. A key means something only in the tree
// of its own document, so a join or a selection that writes such objects
// without that tree must know the keys they carry.
#ifndef CORVEX_MERGE_PARTS_PARENTTREEKEYS_H
#define CORVEX_MERGE_PARTS_PARENTTREEKEYS_H

#include "text/ObjectText.h"
#include "text/ObjectTextScanner.h"

#include <cstdint>
#include <functional>

class PartReader;

// Calls visit(keyBegin, value) for each /StructParent or /StructParents
// entry in an object's text before any stream data, at any depth (an
// annotation may be written inside its page's /Annots): keyBegin is where
// the key's name begins, value the span of what follows it.
void forEachParentTreeKey(
    const ObjectText& text,
    const std::function<void(size_t keyBegin, const ObjectTextScanner::Value& value)>& visit);

// The largest key that the pages under pagesRoot, their annotations and
// the XObjects of their resources (those of forms within them too) carry;
// -1 when none carries one.
int64_t largestParentTreeKey(PartReader& reader, int32_t pagesRoot);

#endif
