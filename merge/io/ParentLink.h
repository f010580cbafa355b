// ParentLink: the /Parent entry that the renumbered copy puts into one
// second-input object, right after its first "<<": the page tree join makes
// the second page tree root a kid of the first this way.
#ifndef CORVEX_MERGE_IO_PARENTLINK_H
#define CORVEX_MERGE_IO_PARENTLINK_H

#include <cstdint>

struct ParentLink
{
    int32_t child = 0; // second-input number of the object that gets it; 0: none
    int32_t parent = 0;
    int32_t parentGeneration = 0;
};

#endif
