// ObjectStreamCache: the decoded object streams of one input used last, kept
// under a byte budget. Objects are fetched, and their texts read for the
// merge, by number: the merge reads every second-input object twice
// (duplicate detection, then the copy), and objects numbered in order often
// alternate between streams. With the streams used last kept, a stream is
// decoded again only once it has fallen out.
#ifndef CORVEX_PDF_OBJECTSTREAMCACHE_H
#define CORVEX_PDF_OBJECTSTREAMCACHE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class ObjectStreamBytes;

class ObjectStreamCache
{
public:
    // Decoded bytes kept at most (the streams used last), which bounds the
    // memory the cache holds at once; only the stream used last is kept
    // whatever its size (up to what the streams may hold at once, see
    // ObjectStreamBytes), so that its members are not decoded again and again.
    static constexpr size_t kByteBudget = 8 * 1024 * 1024;

    // The kept decoding of stream streamNumber, which becomes the one used
    // last; null when it is not kept.
    std::shared_ptr<const ObjectStreamBytes> find(int32_t streamNumber);
    // Whether stream streamNumber is kept, changing nothing.
    bool holds(int32_t streamNumber) const;
    // Keeps a stream just decoded as the one used last; the streams used
    // longest ago make room for it.
    void keep(std::shared_ptr<const ObjectStreamBytes> decoded);
    // Drops the stream used longest ago; false when none is kept.
    bool dropOldest();
    size_t bytesKept() const { return keptBytes; }

private:
    struct Entry
    {
        std::shared_ptr<const ObjectStreamBytes> decoded;
        uint64_t lastUse = 0;
    };
    // What a kept stream counts against the budget: its data and its member table.
    static size_t bytesOf(const ObjectStreamBytes& decoded);

    std::vector<Entry> entries;
    // Index in entries of the one used last: the members of a stream are
    // mostly asked for one after another.
    size_t lastUsed = 0;
    size_t keptBytes = 0;
    uint64_t uses = 0;
};

#endif
