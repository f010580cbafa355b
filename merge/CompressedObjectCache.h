// CompressedObjectCache: the texts of objects kept in object streams, for
// the merge's reads. The reader keeps one decoded object stream at a time,
// but the merge reads every second-input object twice (duplicate detection,
// then the copy) and objects numbered in order often alternate between
// streams. This keeps the decoded streams used last, up to a byte budget,
// so a stream is decoded again only once it has fallen out.
#ifndef CORVEX_MERGE_COMPRESSEDOBJECTCACHE_H
#define CORVEX_MERGE_COMPRESSEDOBJECTCACHE_H

#include "ObjectStreamBytes.h"
#include "XrefTable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CompressedObjectCache
{
public:
    void reset(XrefTable* table);

    // Appends the text of compressed object n (as compressedObjectBytes gives
    // it) to out, or returns false when there is none. Throws what the reader throws.
    bool text(int32_t n, std::string& out);

private:
    // Decoded bytes kept at most (the streams used last); at least the last
    // few streams are kept whatever their size.
    static constexpr size_t ByteBudget = 4 * 1024 * 1024;
    static constexpr size_t MinimumStreams = 4;

    struct Stream
    {
        int32_t number = -1;
        uint64_t lastUse = 0;
        std::shared_ptr<const ObjectStreamBytes> decoded; // null when unreadable
        size_t bytes() const
        {
            return decoded ? decoded->data.size() + decoded->objectNumbers.size() * 8 : 0;
        }
    };

    Stream& load(int32_t streamNumber);

    XrefTable* xref = nullptr;
    std::vector<Stream> streams;
    // Index in streams of the one used last: the members of a stream are
    // mostly asked for one after another.
    size_t lastUsed = 0;
    size_t keptBytes = 0;
    uint64_t uses = 0;
};

#endif
