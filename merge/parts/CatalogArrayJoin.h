// CatalogArrayJoin: a catalog entry whose value is an array of the
// document's own objects, joined as the first input's elements followed by
// the second's in a new array object: the article threads (/Threads),
// whose beads keep their pages as every reference does, and the associated
// files (/AF), whose file specifications bring their embedded files along.
#ifndef CORVEX_MERGE_PARTS_CATALOGARRAYJOIN_H
#define CORVEX_MERGE_PARTS_CATALOGARRAYJOIN_H

#include "io/RenumberedCopy.h"
#include "parts/PartReader.h"

#include <cstdint>

class CatalogArrayJoin
{
public:
    explicit CatalogArrayJoin(const char* key) : key(key) {}
    const char* catalogKey() const { return key; }

    // Reads an input's array; an entry that is no array cannot be joined.
    PartState read(InputSide side, PartReader& reader, const PartValue& catalog);
    bool secondHasElements() const { return !secondEmpty; }

    void write(int32_t number, const Renumbering& numbering, MergeOutput& output) const;

private:
    const char* key;
    PartValue arrays[2];
    bool secondEmpty = true;
};

#endif
