// ObjectBounds: where the text of an input's object ends at the latest. An
// object cannot run into the next object that the cross-reference places
// after it, so a text that finds no "endobj" (or "stream") before that
// object's start has none: searching on to the end of the file would cost
// the rest of the file for every such object, and would only take the
// following objects' text for its own. A start counts only where its object
// really begins ("n g obj" of its own number), so an entry with a wrong
// offset cannot cut another object short.
#ifndef CORVEX_MERGE_OBJECTBOUNDS_H
#define CORVEX_MERGE_OBJECTBOUNDS_H

#include "InputFile.h"
#include "XrefTable.h"

#include <cstdint>
#include <vector>

class ObjectBounds
{
public:
    // The cross-reference of the input; the starts are gathered on first use.
    void reset(const XrefTable* table);
    // The first object start after position, or the size of the file.
    uint64_t nextStart(InputFile& file, uint64_t position);

private:
    enum class State : uint8_t
    {
        Unknown,
        Real,
        Wrong,
    };
    struct Start
    {
        uint64_t position;
        int32_t number;
        State state;
    };
    void gather();
    bool isReal(InputFile& file, Start& start);

    const XrefTable* xref = nullptr;
    bool gathered = false;
    std::vector<Start> starts; // in-use entries by position
    // For a start found wrong: where to look on. Walks are shortened as they
    // are taken, so runs of wrong offsets are crossed once.
    std::vector<size_t> skipTo;
};

#endif
