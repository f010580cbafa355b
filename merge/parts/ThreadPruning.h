// ThreadPruning: the article threads of an input as a page selection keeps
// them: each thread without its beads on pages left out, the beads that stay
// linked to one another in their order (a thread is a ring of beads), the
// thread starting at the first that stays; a thread with no bead left leaves
// /Threads, and /Threads leaves the catalog when no thread is left.
#ifndef CORVEX_MERGE_PARTS_THREADPRUNING_H
#define CORVEX_MERGE_PARTS_THREADPRUNING_H

#include "parts/InputShape.h"
#include "parts/PartReader.h"
#include "parts/ShapeEdits.h"

#include <vector>

// taken: by object, the pages the selection takes. False when the threads
// cannot be read (nothing is edited then).
bool pruneThreads(PartReader& reader, const PartValue& catalog, const std::vector<bool>& taken,
                  ShapeEdits& edits, ShapeReport& report);

#endif
