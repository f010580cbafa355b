// CompressedObjectCache: the texts of objects kept in object streams, for
// the merge's reads. The reader keeps one decoded object stream at a time,
// but the merge reads every second-input object twice (duplicate detection,
// then the copy) and objects numbered in order often alternate between
// streams. This keeps the member texts of the streams used last, up to a
// byte budget, so a stream is decoded again only once it has fallen out.
#ifndef CORVEX_MERGE_COMPRESSEDOBJECTCACHE_H
#define CORVEX_MERGE_COMPRESSEDOBJECTCACHE_H

#include "XrefTable.h"

#include <cstdint>
#include <string>
#include <vector>

class CompressedObjectCache
{
public:
    void reset(XrefTable* table);
    // The text of compressed object n (as compressedObjectBytes gives it), or
    // false when there is none. Throws what the reader throws.
    bool text(int32_t n, std::string& out);

private:
    // Member texts kept at most (the streams used last); at least the last
    // few streams are kept whatever their size.
    static constexpr size_t ByteBudget = 4 * 1024 * 1024;
    static constexpr size_t MinimumStreams = 4;
    static constexpr uint32_t Absent = UINT32_MAX;

    struct Stream
    {
        int32_t number = -1;
        uint64_t lastUse = 0;
        std::vector<int32_t> members; // object numbers, ascending
        std::vector<uint32_t> starts; // of each member's text in data, or Absent
        std::string data;
        size_t bytes() const { return data.size() + members.size() * 8; }
    };
    void buildIndex();
    Stream& load(int32_t streamNumber, int32_t n);

    XrefTable* xref = nullptr;
    bool indexed = false;
    // Compressed object numbers ordered by stream.
    std::vector<int32_t> byStream;
    std::vector<Stream> streams;
    // Index in streams of the one used last: the members of a stream are
    // mostly asked for one after another.
    size_t lastUsed = 0;
    size_t keptBytes = 0;
    uint64_t uses = 0;
};

#endif
