#include "CompressedObjectCache.h"

#include <algorithm>

void CompressedObjectCache::reset(XrefTable* table)
{
    xref = table;
    std::vector<Stream>().swap(streams);
    keptBytes = 0;
    uses = 0;
    lastUsed = 0;
}

CompressedObjectCache::Stream& CompressedObjectCache::load(int32_t streamNumber)
{
    if (lastUsed < streams.size() && streams[lastUsed].number == streamNumber) {
        streams[lastUsed].lastUse = ++uses;
        return streams[lastUsed];
    }
    for (size_t i = 0; i < streams.size(); ++i) {
        if (streams[i].number == streamNumber) {
            streams[i].lastUse = ++uses;
            lastUsed = i;
            return streams[i];
        }
    }
    Stream fresh;
    fresh.number = streamNumber;
    fresh.decoded = xref->objectStreamBytes(streamNumber);
    // Make room: the streams used longest ago go first.
    keptBytes += fresh.bytes();
    while (keptBytes > ByteBudget && streams.size() >= MinimumStreams) {
        auto oldest =
            std::min_element(streams.begin(), streams.end(), [](const Stream& a, const Stream& b) {
                return a.lastUse < b.lastUse;
            });
        keptBytes -= oldest->bytes();
        *oldest = std::move(streams.back());
        streams.pop_back();
    }
    fresh.lastUse = ++uses;
    streams.push_back(std::move(fresh));
    lastUsed = streams.size() - 1;
    return streams.back();
}

bool CompressedObjectCache::text(int32_t n, std::string& out)
{
    const std::vector<XrefEntry>& entries = xref->entries();
    if (n < 0 || static_cast<size_t>(n) >= entries.size() ||
        entries[n].kind != XrefEntryKind::Compressed) {
        return false;
    }
    const Stream& stream = load(entries[n].offset);
    int32_t length = 0;
    const uint8_t* bytes =
        stream.decoded ? stream.decoded->bytesAt(entries[n].generation, n, length) : nullptr;
    if (bytes == nullptr || length <= 0) {
        return false;
    }
    out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    return true;
}
