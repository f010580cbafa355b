// ObjectStreamBytes: decodes an object stream once and keeps its bytes.
//
// Format notes: the decoded data starts with N pairs of integers (object
// number, offset counted from First), then the members' text. The header
// is parsed from the first First bytes only; a header that does not give N
// pairs of integers makes the whole stream unreadable.
#include "ObjectStreamBytes.h"

#include "PdfObject.h"
#include "PdfParser.h"
#include "PdfStream.h"
#include "XrefTable.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Decoded bytes are read in chunks of this size.
constexpr size_t kReadChunk = 64 * 1024;
// Decoded data beyond this makes the stream unreadable rather than held.
// Object streams hold small objects, a few hundred each, and decode to some
// tens of KiB; without a bound a small Flate bomb of a file would be held
// in memory whole, and its members parsed and copied one by one.
constexpr size_t kMaxDataLength = 8 * 1024 * 1024;

// A byte source over part of a decoded buffer that someone else keeps alive.
// Like every view of decoded data it cannot open file windows.
class ByteSliceStream : public PdfStream
{
public:
    ByteSliceStream(const uint8_t* begin, const uint8_t* end) : begin(begin), next(begin), end(end)
    {
    }

    void rewind() override { next = begin; }
    int nextByte() override { return next < end ? *next++ : -1; }
    int peekByte() override { return next < end ? *next : -1; }
    PdfDictionary* dictionary() override { return nullptr; }
    uint32_t position() override { return static_cast<uint32_t>(next - begin); }
    void seek(int32_t, int) override {}
    uint32_t windowStart() override { return 0; }
    void shiftWindow(int32_t) override {}
    uint32_t windowLength() override { return 0; }
    PdfStream* openWindow(uint32_t, uint32_t, const PdfObject&, WindowEnd) override
    {
        return nullptr;
    }
    size_t readBytes(uint8_t* buffer, size_t count) override
    {
        size_t n = std::min(count, static_cast<size_t>(end - next));
        if (n > 0) {
            std::memcpy(buffer, next, n);
            next += n;
        }
        return n;
    }

private:
    const uint8_t* begin;
    const uint8_t* next;
    const uint8_t* end;
};

} // namespace

ObjectStreamBytes::ObjectStreamBytes(XrefTable& xref, int32_t streamNumber)
    : streamNumber(streamNumber)
{
    // An object stream must be an object of its own in the file: one stored
    // in an object stream could only lead back into the object streams.
    const std::vector<XrefEntry>& entries = xref.entries();
    if (streamNumber < 0 || size_t(streamNumber) >= entries.size() ||
        entries[size_t(streamNumber)].kind != XrefEntryKind::InUse) {
        return;
    }
    PdfObject streamObject;
    xref.fetch(streamNumber, 0, streamObject);
    if (streamObject.kind != PdfObjectKind::Stream) {
        return;
    }
    PdfStream& stream = *streamObject.value.stream;
    // Not value-initialised: the decoder overwrites what it returns, and
    // zeroing the chunk for every stream costs as much as copying it.
    std::unique_ptr<uint8_t[]> chunk(new uint8_t[kReadChunk]);
    for (;;) {
        size_t n = stream.readBytes(chunk.get(), kReadChunk);
        if (data.size() + n > kMaxDataLength) {
            std::vector<uint8_t>().swap(data);
            return;
        }
        data.insert(data.end(), chunk.get(), chunk.get() + n);
        if (n < kReadChunk) {
            break;
        }
    }
    readHeader(xref, streamObject);
}

ObjectStreamBytes::~ObjectStreamBytes() = default;

void ObjectStreamBytes::readHeader(XrefTable& xref, PdfObject& streamObject)
{
    PdfDictionary* dictionary = streamObject.value.stream->dictionary();
    if (dictionary == nullptr) {
        return;
    }
    PdfObject memberCount;
    dictionary->lookup("N", memberCount);
    if (memberCount.kind != PdfObjectKind::Integer || memberCount.value.integer <= 0) {
        return;
    }
    PdfObject firstObject;
    dictionary->lookup("First", firstObject);
    if (firstObject.kind != PdfObjectKind::Integer) {
        return;
    }
    first = firstObject.value.integer;

    std::vector<int32_t> numbers;
    std::vector<int32_t> memberOffsets;
    PdfParser parser(&xref, openSlice(0, headerEnd()));
    for (int32_t i = 0; i < memberCount.value.integer; ++i) {
        PdfObject number;
        PdfObject offset;
        parser.getObject(number);
        parser.getObject(offset);
        if (number.kind != PdfObjectKind::Integer || offset.kind != PdfObjectKind::Integer) {
            return;
        }
        numbers.push_back(number.value.integer);
        memberOffsets.push_back(offset.value.integer);
    }
    objectNumbers.swap(numbers);
    offsets.swap(memberOffsets);
    count = memberCount.value.integer;
}

int32_t ObjectStreamBytes::headerEnd() const
{
    return std::max(0, std::min(first, dataLength()));
}

PdfStream* ObjectStreamBytes::openSlice(int64_t start, int64_t end) const
{
    int64_t length = int64_t(data.size());
    start = std::max<int64_t>(0, std::min(start, length));
    end = std::max(start, std::min(end, length));
    return new ByteSliceStream(data.data() + start, data.data() + end);
}

const uint8_t* ObjectStreamBytes::bytesAt(int32_t index, int32_t num, int32_t& length) const
{
    if (index < 0 || index >= count || objectNumbers[size_t(index)] != num) {
        return nullptr;
    }
    int64_t start = int64_t(first) + offsets[size_t(index)];
    int64_t size = index == count - 1
                       ? int64_t(data.size()) - start
                       : int64_t(offsets[size_t(index) + 1]) - offsets[size_t(index)];
    if (start < 0 || size < 0 || start + size > int64_t(data.size())) {
        return nullptr;
    }
    length = static_cast<int32_t>(size);
    return data.data() + start;
}
