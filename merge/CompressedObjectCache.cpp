#include "CompressedObjectCache.h"

#include <algorithm>

void CompressedObjectCache::reset(XrefTable* table)
{
    xref = table;
    indexed = false;
    std::vector<int32_t>().swap(byStream);
    std::vector<Stream>().swap(streams);
    keptBytes = 0;
    uses = 0;
    lastUsed = 0;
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
    if (!indexed) {
        buildIndex();
    }
    const std::vector<XrefEntry>& entries = xref->entries();
    auto range =
        std::equal_range(byStream.begin(), byStream.end(), n, [&entries](int32_t a, int32_t b) {
            return entries[a].offset < entries[b].offset;
        });
    Stream fresh;
    fresh.number = streamNumber;
    fresh.members.assign(range.first, range.second);
    std::sort(fresh.members.begin(), fresh.members.end());
    fresh.starts.assign(fresh.members.size(), Absent);
    // The first request decodes the stream in the reader; the others of the
    // same stream are served from its decoded bytes.
    for (size_t i = 0; i < fresh.members.size(); ++i) {
        int32_t length = 0;
        const uint8_t* bytes = xref->compressedObjectBytes(fresh.members[i], 0, length);
        if (bytes != nullptr && length > 0) {
            fresh.starts[i] = static_cast<uint32_t>(fresh.data.size());
            fresh.data.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
        }
    }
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
    Stream& stream = load(entries[n].offset, n);
    auto at = std::lower_bound(stream.members.begin(), stream.members.end(), n);
    if (at == stream.members.end() || *at != n) {
        return false;
    }
    size_t index = static_cast<size_t>(at - stream.members.begin());
    if (stream.starts[index] == Absent) {
        return false;
    }
    size_t begin = stream.starts[index];
    size_t end = stream.data.size();
    for (size_t next = index + 1; next < stream.starts.size(); ++next) {
        if (stream.starts[next] != Absent) {
            end = stream.starts[next];
            break;
        }
    }
    out.append(stream.data, begin, end - begin);
    return true;
}
