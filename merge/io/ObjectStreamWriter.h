// ObjectStreamWriter: objects gathered into one object stream. Each member
// is the value of an object of generation 0 that is no stream; the stream
// is written as a plain object: its dictionary (/Type /ObjStm, /N, /First),
// then, Flate-compressed, the pairs "number offset" of its members followed
// by their values. Members are kept uncompressed until the stream is
// written: the pairs, which come first, are known only then.
#ifndef CORVEX_MERGE_IO_OBJECTSTREAMWRITER_H
#define CORVEX_MERGE_IO_OBJECTSTREAMWRITER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ObjectStreamWriter
{
public:
    // level: the Flate level of the stream data (zlib's 1 to 9).
    explicit ObjectStreamWriter(int level) : level(level) {}

    // Adds object number's value (the text between its header and
    // "endobj"); white space around it is left out. Returns the member's
    // index in the stream, which its cross-reference entry gives.
    uint32_t add(int32_t number, const char* value, size_t length);
    size_t memberCount() const { return numbers.size(); }
    // Bytes of the members' values so far.
    size_t valueBytes() const { return values.size(); }
    bool empty() const { return numbers.empty(); }

    // The whole text of the stream as object number (generation 0), from
    // its header through "endobj" and a line end; the writer is empty again.
    std::string finish(int32_t number);
    // Drops the members gathered.
    void clear();

private:
    int level;
    std::vector<int32_t> numbers;
    std::vector<size_t> offsets; // of each value in values
    std::string values;
};

#endif
