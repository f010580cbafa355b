// ListJoinState: what the joins of one list share (see ListJoin).
#ifndef CORVEX_MERGE_JOB_LISTJOINSTATE_H
#define CORVEX_MERGE_JOB_LISTJOINSTATE_H

#include "duplicates/DuplicateDetector.h"
#include "io/MergeInput.h"
#include "io/MergeOutput.h"
#include "parts/PageTreeJoin.h"

#include <cstdint>
#include <memory>
#include <vector>

// What the joins of one list share, kept by the list join (ListJoin) from
// one file to the next: the output, the output so far read back as the
// next join's first input, the detector of duplicates with every object
// written, and the first page tree root's kids added since the list's first
// join, which are written in the root after the last file.
struct ListJoinState
{
    MergeOutput output;
    MergeInput written; // open once the list's first join is done
    std::unique_ptr<DuplicateDetector> duplicates;
    // The objects the last join added, recorded as written by the next one.
    std::vector<int32_t> toRecord;
    std::vector<PageTreeKid> laterKids;
    PageTreeJoin pageTree; // the last join's: where the first root stands
    int64_t pageCount = 0; // pages of the output so far
    int32_t root = 0, rootGeneration = 0, info = 0, infoGeneration = 0;
    bool started = false; // the list's first join is done
};

#endif
