// CompressedObjectCache: the texts of objects kept in object streams, for
// the merge's reads. The reader keeps one decoded object stream at a time;
// objects numbered in order often alternate between two or three streams,
// so this keeps the member texts of the last few streams, and a stream is
// decoded again only when it has fallen out of them.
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
    // Streams whose members are kept: a few, each a few kilobytes to a few
    // hundred.
    static constexpr size_t KeptStreams = 4;

    struct Stream
    {
        int32_t number = -1;
        uint64_t lastUse = 0;
        std::vector<int32_t> members; // object numbers, ascending
        std::vector<std::string> texts;
        std::vector<uint8_t> present;
    };
    void buildIndex();
    Stream& load(int32_t streamNumber, int32_t n);

    XrefTable* xref = nullptr;
    bool indexed = false;
    // Compressed object numbers ordered by (stream, number), and where each
    // stream's run begins.
    std::vector<int32_t> byStream;
    Stream streams[KeptStreams];
    uint64_t uses = 0;
};

#endif
