// ObjectText: the text of one object as the merge copies it, from its header
// "n g obj" through "endobj" and the byte after it, with what the scanner
// found in it (the header, the references and stream keyword of its head).
#ifndef CORVEX_MERGE_OBJECTTEXT_H
#define CORVEX_MERGE_OBJECTTEXT_H

#include "ObjectTextScanner.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>

struct ObjectText
{
    std::string bytes;
    ObjectTextScanner::Header header;
    ObjectTextScanner::Head head;
    // Only the head was read: the object's stream data cannot repeat any
    // object written (no written object has a body of its length).
    bool bodySkipped = false;

    const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(bytes.data()); }
    size_t size() const { return bytes.size(); }
    // Where fingerprints start: the second byte after the "obj" keyword.
    size_t bodyStart() const;
    uint64_t bodyLength() const { return size() - bodyStart(); }
    // True for an object stream (/Type /ObjStm in the dictionary before its data).
    bool isObjectStream() const;

    // Back to empty, giving back a buffer that one huge object made grow.
    void clear();
};

// Body lengths (with generations) of the objects written so far: a stream
// without references can only repeat an object of the same body length, so
// its data is read only when this holds its length.
class BodyLengths
{
public:
    void add(uint64_t length, int32_t generation) { keys.insert(key(length, generation)); }
    bool contains(uint64_t length, int32_t generation) const
    {
        return keys.count(key(length, generation)) != 0;
    }
    void clear() { keys.clear(); }
    static uint64_t key(uint64_t length, int32_t generation)
    {
        return (length << 16) | (static_cast<uint32_t>(generation) & 0xffff);
    }

private:
    std::unordered_set<uint64_t> keys;
};

#endif
