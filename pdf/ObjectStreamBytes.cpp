// ObjectStreamBytes: decodes an object stream once and keeps its bytes.
//
// Format notes: the decoded data starts with N pairs of integers (object
// number, offset counted from First), then the members' text. The header
// is parsed from the first First bytes only; a header that does not give N
// pairs of integers makes the whole stream unreadable.
#include "ObjectStreamBytes.h"

#include "ByteSliceStream.h"

#include "PdfObject.h"
#include "PdfParser.h"
#include "PdfStream.h"
#include "TokenSyntax.h"
#include "XrefTable.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// The data length is a 32-bit count; a stream that inflates beyond it is
// treated as unreadable rather than held.
constexpr size_t kMaxDataLength = INT32_MAX;
// A decoded object stream is held whole while its members are read (and in
// the cache after), so what a file's object streams hold at once, the ones
// kept and the ones being decoded together, is bounded: 12 MiB, or 12 times
// the file's size for a file large enough that its own objects come to that
// much. A stream is not refused for its size: the streams kept make room for
// it, used longest ago first, and only one that alone goes beyond the bound
// is unreadable (its members are null), so a decompression bomb costs no
// more memory than the bound. Real files stay within it: a valid 1.5 MB
// file's one stream of 65,542 objects decodes to 13 MB (9 times its size),
// a 3.5 KB file of null objects to 2 MB. The bound keeps a join of two files
// of 1 MiB within 64 MiB: each input holds its streams, the one member
// copied is held as text, and a stream with a predictor holds two of its
// rows (up to 16 MiB each) while it is decoded.
//
// What all streams decode to over time is not bounded beyond that: the one
// filter is Flate, which expands its input at most about 1032 times, so
// decoding each stream once is work in proportion to the file's size.
constexpr size_t kMaxExpansion = 12;
constexpr size_t kMinHeldData = 12 * 1024 * 1024;
// Streams are decoded again when the cache has dropped them, so objects
// that alternate between several large streams could make every fetch a
// whole decoding: quadratic work. A file read in order, as a join reads it,
// decodes its streams again only a few times over; beyond this bound on all
// of it, a stream decoded again and parsing a member of a stream
// decoded earlier counted as decoding its bytes, no stream is decoded again
// and no member parsed any more (the members are unreadable). The first
// decoding of each stream is not counted.
constexpr uint64_t kMaxRepeatedDecodings = 32;
constexpr uint64_t kMinRepeatedDecodingBound = 32 * 1024 * 1024;

} // namespace

ObjectStreamBytes::ObjectStreamBytes(XrefTable& xref, int32_t streamNumber,
                                     ObjectStreamPrefetch::Decoding* ahead)
    : streamNumber(streamNumber)
{
    // An object stream must be an object of its own in the file: one stored
    // in an object stream could only lead back into the object streams.
    const std::vector<XrefEntry>& entries = xref.entries();
    if (streamNumber < 0 || size_t(streamNumber) >= entries.size() ||
        entries[size_t(streamNumber)].kind != XrefEntryKind::InUse) {
        return;
    }
    if (!xref.mayDecodeObjectStream(streamNumber)) {
        return;
    }
    PdfObject streamObject;
    if (ahead != nullptr) {
        streamObject = std::move(ahead->streamObject);
    } else {
        xref.fetch(streamNumber, 0, streamObject);
    }
    if (streamObject.kind != PdfObjectKind::Stream) {
        return;
    }
    if (ahead != nullptr ? !takeDecoded(xref, *ahead) : !decode(xref, *streamObject.value.stream)) {
        return;
    }
    xref.recordObjectStreamData(streamNumber, data.size(), false);
    if (ahead != nullptr && ahead->headerRead) {
        takeHeaderOf(*ahead->bytes);
    } else {
        readHeader(xref, streamObject);
    }
}

bool ObjectStreamBytes::decode(XrefTable& xref, PdfStream& stream)
{
    // Not value-initialised: the decoder overwrites what it returns, and
    // zeroing the chunk for every stream costs as much as copying it.
    std::unique_ptr<uint8_t[]> chunk(new uint8_t[ReadSize]);
    for (;;) {
        size_t n = stream.readBytes(chunk.get(), ReadSize);
        if (!xref.holdObjectStreamData(n)) {
            xref.recordObjectStreamData(streamNumber, data.size() + n, true);
            std::vector<uint8_t>().swap(data);
            return false;
        }
        data.insert(data.end(), chunk.get(), chunk.get() + n);
        if (n < ReadSize) {
            return true;
        }
    }
}

bool ObjectStreamBytes::takeDecoded(XrefTable& xref, ObjectStreamPrefetch::Decoding& ahead)
{
    size_t held = 0;
    for (size_t n : ahead.reads) {
        if (!xref.holdObjectStreamData(n)) {
            xref.recordObjectStreamData(streamNumber, held + n, true);
            return false;
        }
        held += n;
    }
    if (ahead.failure) {
        std::rethrow_exception(ahead.failure);
    }
    data.swap(ahead.bytes->data);
    return true;
}

void ObjectStreamBytes::takeHeaderOf(ObjectStreamBytes& read)
{
    count = read.count;
    first = read.first;
    objectNumbers.swap(read.objectNumbers);
    offsets.swap(read.offsets);
    sliceBounds.swap(read.sliceBounds);
}

bool ObjectStreamBytes::readPlainHeaderOf(const PdfDictionary& dictionary)
{
    PdfObject memberCount;
    PdfObject firstObject;
    dictionary.lookupRaw("N", memberCount);
    dictionary.lookupRaw("First", firstObject);
    if (memberCount.kind != PdfObjectKind::Integer || memberCount.value.integer <= 0 ||
        firstObject.kind != PdfObjectKind::Integer) {
        return false;
    }
    first = saturatedInt32(firstObject.value.integer);
    if (!takePlainHeader(saturatedInt32(memberCount.value.integer))) {
        first = 0;
        return false;
    }
    return true;
}

bool ObjectStreamBytes::takePlainHeader(int32_t members)
{
    std::vector<int32_t> numbers;
    std::vector<int32_t> memberOffsets;
    if (!readPlainHeader(members, numbers, memberOffsets)) {
        return false;
    }
    objectNumbers.swap(numbers);
    offsets.swap(memberOffsets);
    count = members;
    findMemberSlices();
    return true;
}

size_t ObjectStreamBytes::heldDataBound(uint64_t fileSize)
{
    uint64_t bound = std::max<uint64_t>(kMinHeldData, kMaxExpansion * uint64_t(fileSize));
    return static_cast<size_t>(std::min<uint64_t>(bound, kMaxDataLength));
}

uint64_t ObjectStreamBytes::repeatedDecodingBound(uint64_t fileSize)
{
    return std::max(kMinRepeatedDecodingBound, kMaxRepeatedDecodings * fileSize);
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
    first = saturatedInt32(firstObject.value.integer);

    const int32_t members = saturatedInt32(memberCount.value.integer);
    if (takePlainHeader(members)) {
        return;
    }
    std::vector<int32_t> numbers;
    std::vector<int32_t> memberOffsets;
    PdfParser parser(&xref, openSlice(0, headerEnd()));
    for (int32_t i = 0; i < members; ++i) {
        PdfObject number;
        PdfObject offset;
        parser.getObject(number);
        parser.getObject(offset);
        if (number.kind != PdfObjectKind::Integer || offset.kind != PdfObjectKind::Integer) {
            return;
        }
        numbers.push_back(saturatedInt32(number.value.integer));
        memberOffsets.push_back(saturatedInt32(offset.value.integer));
    }
    objectNumbers.swap(numbers);
    offsets.swap(memberOffsets);
    count = members;
    findMemberSlices();
}

// The header as writers make it: 2 * members runs of at most nine digits
// apart by white space, and nothing but white space after them. It means
// what the parser would make of it, without a parser per number; any other
// header is left to the parser (false).
bool ObjectStreamBytes::readPlainHeader(int32_t members, std::vector<int32_t>& numbers,
                                        std::vector<int32_t>& memberOffsets) const
{
    constexpr int LongestPlainNumber = 9; // below 2^31 whatever its digits
    const uint8_t* p = data.data();
    const uint8_t* const end = p + headerEnd();
    // Each member takes four bytes at least: a header shorter than that is
    // the parser's to refuse, before a table is reserved for it.
    if (members > (end - p) / 4 + 1) {
        return false;
    }
    numbers.reserve(size_t(members));
    memberOffsets.reserve(size_t(members));
    for (int32_t i = 0; i < 2 * members; ++i) {
        while (p < end && TokenSyntax::isWhiteSpace(*p)) {
            ++p;
        }
        const uint8_t* digits = p;
        int32_t value = 0;
        while (p < end && *p >= '0' && *p <= '9' && p - digits < LongestPlainNumber) {
            value = value * 10 + (*p - '0');
            ++p;
        }
        if (p == digits || (p < end && !TokenSyntax::isWhiteSpace(*p))) {
            return false;
        }
        (i % 2 == 0 ? numbers : memberOffsets).push_back(value);
    }
    while (p < end && TokenSyntax::isWhiteSpace(*p)) {
        ++p;
    }
    return p == end;
}

void ObjectStreamBytes::findMemberSlices()
{
    const int64_t length = dataLength();
    // Reading stands at First after the header, then skips to member 0.
    int64_t position = headerEnd();
    if (offsets[0] > 0) {
        position = std::min(position + offsets[0], length);
    }
    sliceBounds.reserve(size_t(count) + 1);
    sliceBounds.push_back(static_cast<int32_t>(position));
    for (int32_t i = 0; i < count; ++i) {
        int64_t end = length;
        if (i < count - 1) {
            int64_t memberLength = int64_t(offsets[size_t(i) + 1]) - offsets[size_t(i)];
            if (memberLength >= 0) {
                end = std::min(position + memberLength, length);
            }
        }
        sliceBounds.push_back(static_cast<int32_t>(end));
        position = end;
    }
}

bool ObjectStreamBytes::memberSlice(int32_t index, int32_t num, int64_t& start, int64_t& end) const
{
    if (index < 0 || index >= count || objectNumbers[size_t(index)] != num) {
        return false;
    }
    start = sliceBounds[size_t(index)];
    end = sliceBounds[size_t(index) + 1];
    return true;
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
