// ObjectText: the text of one object as the merge copies it, from its header
// "n g obj" through "endobj" and the byte after it, with what the scanner
// found in it (the header, the references and stream keyword of its head).
//
// A long stream's data is not read into memory: it stays in the input file as
// a range (DataInFile), and bytes holds the text before and after it, so that
// a join of files of any size needs memory for the longest head only. The
// scanner's positions are positions in bytes; the range stands between
// bytes[dataAt - 1] and bytes[dataAt]. Whoever copies or fingerprints a whole
// text goes through forEachPiece.
#ifndef CORVEX_MERGE_TEXT_OBJECTTEXT_H
#define CORVEX_MERGE_TEXT_OBJECTTEXT_H

#include "text/ObjectTextScanner.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

class InputSource;

// Whether a text read may leave a long stream's data in the input file.
enum class StreamData
{
    InMemory,      // the whole text in bytes (for those who edit or scan all of it)
    MayStayInFile, // a long stream's data left in the input (DataInFile)
};

struct ObjectText
{
    std::string bytes;
    ObjectTextScanner::Header header;
    ObjectTextScanner::Head head;
    // Only the head was read: the object's stream data cannot repeat any
    // object written (no written object has a body of its length).
    bool bodySkipped = false;

    // Stream data left in the input file: fileLength bytes from fileOffset,
    // standing at bytes[dataAt]; fileLength 0 when the whole text is in bytes.
    struct DataInFile
    {
        InputSource* source = nullptr;
        uint64_t fileOffset = 0;
        uint64_t fileLength = 0;
        size_t dataAt = 0;
    };
    DataInFile dataInFile;

    // The bytes in memory (the whole text unless hasDataInFile()).
    const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(bytes.data()); }
    size_t size() const { return bytes.size(); }
    bool hasDataInFile() const { return dataInFile.fileLength != 0; }
    // The whole text's length, data in the file included.
    uint64_t length() const { return bytes.size() + dataInFile.fileLength; }
    // Where fingerprints start: the second byte after the "obj" keyword.
    size_t bodyStart() const;
    uint64_t bodyLength() const { return length() - bodyStart(); }
    // True for an object stream (/Type /ObjStm in the dictionary before its data).
    bool isObjectStream() const;

    // Hands the text from bytes[from] on to consume, in order, in pieces of
    // at most a fixed block; the data in the file is read through that
    // block. Throws CPdfException when the input cannot be read.
    using PieceConsumer = std::function<void(const uint8_t* piece, size_t length)>;
    void forEachPiece(size_t from, const PieceConsumer& consume) const;

    // Back to empty, giving back a buffer that one huge object made grow.
    void clear();
};

// Body lengths (with generations) of the objects written so far: a stream
// without references can only repeat an object of the same body length, so
// its data is read only when this holds its length. Objects that stand
// written without having been read (an update's target) are asked of
// others, which may answer yes for a length no such object has.
class BodyLengths
{
public:
    using Lookup = std::function<bool(uint64_t length, int32_t generation)>;

    void add(uint64_t length, int32_t generation)
    {
        if (isShort(length, generation)) {
            if (shortLengths.empty()) {
                shortLengths.assign(ShortLengths, false);
            }
            shortLengths[length] = true;
        } else {
            keys.insert(key(length, generation));
        }
    }
    void setOthers(Lookup lookup) { others = std::move(lookup); }
    bool contains(uint64_t length, int32_t generation) const
    {
        bool written = isShort(length, generation)
                           ? !shortLengths.empty() && shortLengths[length]
                           : keys.count(key(length, generation)) != 0;
        return written || (others && others(length, generation));
    }
    void clear()
    {
        keys.clear();
        shortLengths.clear();
    }
    static uint64_t key(uint64_t length, int32_t generation)
    {
        return (length << 16) | (static_cast<uint32_t>(generation) & 0xffff);
    }

private:
    // Most objects are short and of generation 0: their lengths are bits of
    // one small table, which hundreds of thousands of objects add to without
    // a hash set's cost.
    static constexpr uint64_t ShortLengths = 64 * 1024;
    static bool isShort(uint64_t length, int32_t generation)
    {
        return generation == 0 && length < ShortLengths;
    }

    std::unordered_set<uint64_t> keys;
    std::vector<bool> shortLengths;
    Lookup others;
};

#endif
