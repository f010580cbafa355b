/*
 * Finds where the next genuine object begins after a position, so that a reader knows how far an
 * object's text may run. The cross-reference offsets are gathered and sorted once, on the first
 * query after reset. Each start is checked against the file only when a query reaches it, and the
 * verdict is kept.
 */
#include "ObjectBounds.h"

#include "ObjectTextScanner.h"

#include <algorithm>
#include <string>

namespace {
// Bytes read at an offset to see whether its object begins there.
constexpr size_t HeaderProbeSize = 64;
} // namespace

void ObjectBounds::reset(const XrefTable* table)
{
    xref = table;
    gathered = false;
    std::vector<Start>().swap(starts);
    std::vector<size_t>().swap(skipTo);
}

void ObjectBounds::gather()
{
    // Set before the null check, so a missing table is not tried again; queries then answer with
    // the file size.
    gathered = true;
    if (xref == nullptr) {
        return;
    }
    const std::vector<XrefEntry>& entries = xref->entries();
    for (size_t n = 1; n < entries.size(); ++n) {
        const XrefEntry& entry = entries[n];
        if (entry.kind != XrefEntryKind::InUse || entry.offset < 0) {
            continue;
        }
        // As the object texts are read: from the "%PDF-" marker.
        uint64_t position = static_cast<uint64_t>(xref->headerOffset) +
                            static_cast<uint64_t>(static_cast<uint32_t>(entry.offset));
        starts.push_back({position, static_cast<int32_t>(n), State::Unknown});
    }
    std::sort(starts.begin(), starts.end(),
              [](const Start& a, const Start& b) { return a.position < b.position; });
    skipTo.resize(starts.size());
    for (size_t i = 0; i < skipTo.size(); ++i) {
        skipTo[i] = i + 1;
    }
}

bool ObjectBounds::isReal(InputFile& file, Start& start)
{
    if (start.state == State::Unknown) {
        std::string probe;
        file.read(start.position, HeaderProbeSize, probe);
        ObjectTextScanner::Header header;
        // A probe that reaches the end of the file lets an "obj" standing at the very end count as
        // a whole keyword.
        bool atEnd = start.position + probe.size() >= file.size();
        bool real = ObjectTextScanner::readHeader(reinterpret_cast<const uint8_t*>(probe.data()),
                                                  probe.size(), header, atEnd) &&
                    header.number == start.number;
        start.state = real ? State::Real : State::Wrong;
    }
    return start.state == State::Real;
}

uint64_t ObjectBounds::nextStart(InputFile& file, uint64_t position)
{
    if (!gathered) {
        gather();
    }
    // Strictly after position, so an object's own start is never its bound.
    auto after = std::upper_bound(starts.begin(), starts.end(), position,
                                  [](uint64_t p, const Start& s) { return p < s.position; });
    size_t first = static_cast<size_t>(after - starts.begin());
    size_t i = first;
    while (i < starts.size() && !isReal(file, starts[i])) {
        i = skipTo[i];
    }
    // Points the wrong starts just crossed straight at i. If 2, 3 and 4 are wrong and 5 is real,
    // all three now lead to 5, and the next query from 2 takes one step.
    for (size_t k = first; k < i;) {
        size_t next = skipTo[k];
        skipTo[k] = i;
        k = next;
    }
    return i < starts.size() ? std::min(starts[i].position, file.size()) : file.size();
}
