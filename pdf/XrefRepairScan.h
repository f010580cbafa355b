// XrefRepairScan: the one linear pass over a damaged file that a repaired
// cross-reference table is built from. It reads the whole file in large
// blocks through its InputSource and notes every object header "n g obj",
// every "trailer" keyword, and the names that tell an object's kind (an
// object stream, a cross-reference stream, a catalog). It understands no
// more of the syntax than that: XrefTable (XrefTable_repair.cpp) parses what
// the notes point at.
#ifndef CORVEX_PDF_XREFREPAIRSCAN_H
#define CORVEX_PDF_XREFREPAIRSCAN_H

#include <cstdint>
#include <vector>

class InputSource;

// Kinds of object told by a name in its dictionary (bit flags).
enum ScannedObjectMark : uint8_t
{
    MarkCatalog = 1,
    MarkObjectStream = 2,
    MarkXrefStream = 4,
};

struct ScannedObject
{
    int64_t position; // absolute position of the object number
    int32_t number;
    int32_t generation;
    uint8_t marks; // ScannedObjectMark bits
};

struct XrefRepairScan
{
    std::vector<ScannedObject> objects; // in file order
    std::vector<int64_t> trailers;      // absolute position after each "trailer" keyword
};

// Scans the file from position start on.
XrefRepairScan scanForObjects(InputSource& source, uint64_t start);

#endif
