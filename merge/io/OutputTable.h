// OutputTable: the entries of the output's cross-reference table, by object
// number. A file written whole has an entry for every number; an update
// holds the numbers below its file's /Size only where it places them (the
// few objects of the file it writes again), so that an update costs the
// memory of what it writes, not of the whole file's table.
#ifndef CORVEX_MERGE_IO_OUTPUTTABLE_H
#define CORVEX_MERGE_IO_OUTPUTTABLE_H

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

// One entry of the output cross-reference table.
struct OutputEntry
{
    static constexpr uint64_t NotPlaced = UINT64_MAX;
    // Where the object's text begins, counted from the file's header (for
    // a file the join writes whole, from its start).
    uint64_t offset = NotPlaced;
    bool inUse = false;
    int32_t generation = 0; // the generation of the object's own header
};

class OutputTable
{
public:
    // count entries, none placed; those below firstHeld are held only once
    // they are placed.
    void assign(size_t count, int32_t firstHeld = 0)
    {
        held = firstHeld;
        older.clear();
        entries.assign(count > size_t(held) ? count - size_t(held) : 0, OutputEntry());
    }
    size_t size() const { return size_t(held) + entries.size(); }
    // Adds count entries at the end. Grown by a quarter, not doubled: the
    // joined parts add their objects once, to a table made to the inputs'
    // size, and fresh memory is dear.
    void grow(size_t count)
    {
        size_t needed = entries.size() + count;
        if (needed > entries.capacity()) {
            entries.reserve(std::max(needed, entries.capacity() + entries.capacity() / 4));
        }
        entries.resize(needed);
    }
    // Back to size entries (no fewer than the numbers held below firstHeld).
    void shrink(size_t count) { entries.resize(count > size_t(held) ? count - size_t(held) : 0); }

    OutputEntry& operator[](int32_t n) { return n < held ? older[n] : entries[size_t(n - held)]; }
    const OutputEntry& operator[](int32_t n) const
    {
        static const OutputEntry unplaced;
        if (n >= held) {
            return entries[size_t(n - held)];
        }
        auto found = older.find(n);
        return found == older.end() ? unplaced : found->second;
    }

    // The numbers below firstHeld that are held, in order, and the first
    // number that every entry is held from.
    const std::map<int32_t, OutputEntry>& heldBelow() const { return older; }
    int32_t firstHeld() const { return held; }

private:
    int32_t held = 0;
    std::map<int32_t, OutputEntry> older;
    std::vector<OutputEntry> entries;
};

#endif
