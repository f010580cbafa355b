// XrefStreamWriter: one cross-reference stream section, for a whole file or
// for an update appended to one. Entries are added in increasing numbers; a
// gap between two starts a new subsection (/Index). Each entry is a row of
// three fields, sized (/W) to fit the largest values the caller announces,
// Flate-compressed after the PNG Up predictor, under which rows that differ
// little cost little. The stream's dictionary is the section's trailer:
// /Size, /Root, /Info, /ID and /Prev as given.
#ifndef CORVEX_MERGE_IO_XREFSTREAMWRITER_H
#define CORVEX_MERGE_IO_XREFSTREAMWRITER_H

#include "io/FlateCompressor.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct XrefStreamEntry
{
    enum class Kind : uint8_t
    {
        Free = 0,
        InUse = 1,      // at offset, of generation
        Compressed = 2, // member index of object stream
    };
    Kind kind = Kind::Free;
    // Free: the next free number; InUse: the offset; Compressed: the number
    // of the object stream.
    uint64_t second = 0;
    // Free and InUse: the generation; Compressed: the member's index.
    uint32_t third = 0;

    static XrefStreamEntry free(uint32_t generation) { return {Kind::Free, 0, generation}; }
    static XrefStreamEntry inUse(uint64_t offset, uint32_t generation)
    {
        return {Kind::InUse, offset, generation};
    }
    static XrefStreamEntry compressed(int32_t stream, uint32_t index)
    {
        return {Kind::Compressed, static_cast<uint64_t>(stream), index};
    }
};

// The trailer entries of the section.
struct XrefStreamTrailer
{
    int64_t size = 0; // one more than the highest object number of the file
    int32_t root = 0;
    int32_t rootGeneration = 0;
    int32_t info = 0; // 0: none
    int32_t infoGeneration = 0;
    std::string id;    // the /ID array as written ("[<...> <...>]"); empty: none
    int64_t prev = -1; // the previous section's offset; -1: none (a whole file)
};

class XrefStreamWriter
{
public:
    // largestSecond and largestThird: the largest second and third fields of
    // any entry to come (the stream's own offset is the largest offset of a
    // whole file written in order); level: the Flate level.
    XrefStreamWriter(uint64_t largestSecond, uint32_t largestThird, int level);

    // Throws std::length_error for a field beyond the largest announced.
    void add(int32_t number, const XrefStreamEntry& entry);

    // The whole text of the stream as object number (generation 0), from its
    // header through "endobj" and a line end. Its own entry must be among
    // those added, with the offset where the text will be written.
    std::string finish(int32_t number, const XrefStreamTrailer& trailer);

    // The file's last lines after a section at offset: "startxref", the
    // offset and the end-of-file marker.
    static std::string startXref(uint64_t offset);

private:
    int secondWidth;
    int thirdWidth;
    FlateCompressor compressor;
    std::vector<uint8_t> row;
    std::vector<uint8_t> previousRow;
    std::vector<uint8_t> encodedRow;
    // (first number, count) of each subsection.
    std::vector<std::pair<int32_t, int64_t>> subsections;
};

#endif
