#include "CompressedObjectCache.h"

#include <algorithm>

void CompressedObjectCache::reset(XrefTable* table)
{
    xref = table;
    indexed = false;
    byStream.clear();
    for (Stream& stream : streams) {
        stream = Stream();
    }
    uses = 0;
}

void CompressedObjectCache::buildIndex()
{
    const std::vector<XrefEntry>& entries = xref->entries();
    for (size_t n = 0; n < entries.size(); ++n) {
        if (entries[n].kind == XrefEntryKind::Compressed) {
            byStream.push_back(static_cast<int32_t>(n));
        }
    }
    std::stable_sort(byStream.begin(), byStream.end(), [&entries](int32_t a, int32_t b) {
        return entries[a].offset < entries[b].offset;
    });
    indexed = true;
}

CompressedObjectCache::Stream& CompressedObjectCache::load(int32_t streamNumber, int32_t n)
{
    Stream* slot = &streams[0];
    for (Stream& stream : streams) {
        if (stream.number == streamNumber) {
            stream.lastUse = ++uses;
            return stream;
        }
        if (stream.lastUse < slot->lastUse) {
            slot = &stream;
        }
    }
    if (!indexed) {
        buildIndex();
    }
    const std::vector<XrefEntry>& entries = xref->entries();
    auto range = std::equal_range(
        byStream.begin(), byStream.end(), n, [&entries](int32_t a, int32_t b) {
            return entries[a].offset < entries[b].offset;
        });
    *slot = Stream();
    slot->number = streamNumber;
    slot->lastUse = ++uses;
    slot->members.assign(range.first, range.second);
    std::sort(slot->members.begin(), slot->members.end());
    slot->texts.resize(slot->members.size());
    slot->present.assign(slot->members.size(), 0);
    // The first request decodes the stream in the reader; the others of the
    // same stream are served from its decoded bytes.
    try {
        for (size_t i = 0; i < slot->members.size(); ++i) {
            int32_t length = 0;
            const uint8_t* bytes = xref->compressedObjectBytes(slot->members[i], 0, length);
            if (bytes != nullptr && length > 0) {
                slot->texts[i].assign(reinterpret_cast<const char*>(bytes),
                                      static_cast<size_t>(length));
                slot->present[i] = 1;
            }
        }
    } catch (...) {
        *slot = Stream(); // a stream that failed to decode is asked for again
        throw;
    }
    return *slot;
}

bool CompressedObjectCache::text(int32_t n, std::string& out)
{
    const std::vector<XrefEntry>& entries = xref->entries();
    if (n < 0 || static_cast<size_t>(n) >= entries.size() ||
        entries[n].kind != XrefEntryKind::Compressed) {
        return false;
    }
    Stream& stream = load(entries[n].offset, n);
    auto at = std::lower_bound(stream.members.begin(), stream.members.end(), n);
    if (at == stream.members.end() || *at != n) {
        return false;
    }
    size_t index = static_cast<size_t>(at - stream.members.begin());
    if (!stream.present[index]) {
        return false;
    }
    out.append(stream.texts[index]);
    return true;
}
