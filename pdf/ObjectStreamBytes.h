// ObjectStreamBytes: the decoded data of one object stream, header included,
// with the member table of its header. It is decoded once and kept in the
// table's ObjectStreamCache: fetch parses a member from its slice of the data
// (memberSlice), and the merge engine copies a member's text verbatim
// (bytesAt, through XrefTable::compressedObjectText).
#ifndef CORVEX_PDF_OBJECTSTREAMBYTES_H
#define CORVEX_PDF_OBJECTSTREAMBYTES_H

#include "ObjectStreamPrefetch.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class PdfDictionary;
class PdfObject;
class PdfStream;
class XrefTable;

class ObjectStreamBytes
{
public:
    // Fetches stream streamNumber through xref and decodes it. A stream that
    // cannot be had, or whose N, First or header pairs are unusable, gives an
    // empty member table (count 0). Decoding and parse errors pass through.
    // ahead: the stream as fetched and decoded ahead of this use, when it was.
    ObjectStreamBytes(XrefTable& xref, int32_t streamNumber,
                      ObjectStreamPrefetch::Decoding* ahead = nullptr);
    // No data yet: a stream decoded ahead (ObjectStreamPrefetch).
    explicit ObjectStreamBytes(int32_t streamNumber) : streamNumber(streamNumber) {}
    ~ObjectStreamBytes();
    ObjectStreamBytes(const ObjectStreamBytes&) = delete;
    ObjectStreamBytes& operator=(const ObjectStreamBytes&) = delete;

    // The text of member index, when its recorded number is num and its byte
    // range lies within the data; null otherwise. The last member runs to the
    // end of the data.
    const uint8_t* bytesAt(int32_t index, int32_t num, int32_t& length) const;

    // Where member index is parsed from, when its recorded number is num:
    // [start, end) of the data. Each member is parsed from its own slice, so
    // the parser's look-ahead never reaches the next member; the slices follow
    // one another from the first member's offset, each as long as the offsets
    // say, and the last member (or one whose length comes out negative
    // because the offsets do not ascend) runs to the end of the data.
    bool memberSlice(int32_t index, int32_t num, int64_t& start, int64_t& end) const;

    // A new byte source over data[start, end) (count 1, owned by the caller).
    // Both ends are clamped to the data.
    PdfStream* openSlice(int64_t start, int64_t end) const;

    // How many decoded bytes the object streams of a file of fileSize bytes
    // may hold at once, all together, and how many bytes the work repeated
    // on them (decoding a stream again, parsing a member of one decoded
    // earlier) may come to in all.
    static size_t heldDataBound(uint64_t fileSize);
    // Decoded bytes are read this many at a time.
    static constexpr size_t ReadSize = 64 * 1024;
    static uint64_t repeatedDecodingBound(uint64_t fileSize);

    int32_t dataLength() const { return static_cast<int32_t>(data.size()); }

    // The header read without the table, on any thread: when the dictionary
    // gives N and First as numbers and the header is plain (as readHeader
    // would read it then); false, reading nothing, otherwise.
    bool readPlainHeaderOf(const PdfDictionary& dictionary);
    // Where the header ends: First, or the data length when the data is shorter.
    int32_t headerEnd() const;

    int32_t streamNumber;
    // Which of the file's decodings this is (XrefTable counts them, from 1):
    // the same stream decoded again, once the cache dropped it, has another.
    uint64_t decoding = 0;
    int32_t count = 0;
    std::vector<int32_t> objectNumbers;
    std::vector<uint8_t> data;
    int32_t first = 0;
    std::vector<int32_t> offsets; // relative to first

private:
    // The data read here, or taken from ahead with the room its reads
    // would have taken here; false when the table has none for it.
    bool decode(XrefTable& xref, PdfStream& stream);
    bool takeDecoded(XrefTable& xref, ObjectStreamPrefetch::Decoding& ahead);
    void readHeader(XrefTable& xref, PdfObject& streamObject);
    // The members of a plain header of this many, with first set.
    bool takePlainHeader(int32_t members);
    void takeHeaderOf(ObjectStreamBytes& read);
    bool readPlainHeader(int32_t members, std::vector<int32_t>& numbers,
                         std::vector<int32_t>& memberOffsets) const;
    void findMemberSlices();

    // Member i is parsed from [sliceBounds[i], sliceBounds[i + 1]).
    std::vector<int32_t> sliceBounds;
};

#endif
