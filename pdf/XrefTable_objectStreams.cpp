// XrefTable: the members of object streams, each stream decoded and parsed
// once into its members' bytes (kept in the table's ObjectStreamCache), and
// the bounds on the work and memory that object streams may cost.
#include "XrefTable.h"

#include "CPdfException.h"
#include "NumbersInProgress.h"
#include "ObjectStreamBytes.h"
#include "PdfMessages.h"
#include "PdfStream.h"

const uint8_t* XrefTable::compressedObjectBytes(int32_t num, int32_t gen, int32_t& length)
{
    if (num < 0 || size_t(num) >= entryTable.size()) {
        throw CPdfException(PdfMessages::CorruptedType2);
    }
    const XrefEntry entry = entryTable[size_t(num)];
    // Only a compressed entry names an object stream; the offset of any
    // other entry is no stream number.
    if (gen != 0 || entry.kind != XrefEntryKind::Compressed) {
        return nullptr;
    }
    std::shared_ptr<const ObjectStreamBytes> decoded = objectStreamBytes(static_cast<int32_t>(entry.offset));
    return decoded ? decoded->bytesAt(entry.generation, num, length) : nullptr;
}

bool XrefTable::compressedObjectText(int32_t num, std::string& out)
{
    if (num < 0 || size_t(num) >= entryTable.size() ||
        entryTable[size_t(num)].kind != XrefEntryKind::Compressed) {
        return false;
    }
    const XrefEntry entry = entryTable[size_t(num)];
    std::shared_ptr<const ObjectStreamBytes> decoded = objectStreamBytes(static_cast<int32_t>(entry.offset));
    int32_t length = 0;
    const uint8_t* bytes = decoded ? decoded->bytesAt(entry.generation, num, length) : nullptr;
    if (bytes == nullptr || length <= 0) {
        return false;
    }
    out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    return true;
}

bool XrefTable::objectStreamDecodingSpent() const
{
    return objectStreamRepeatedBytes >= ObjectStreamBytes::repeatedDecodingBound(fileLength);
}

bool XrefTable::mayDecodeObjectStream(int32_t streamNumber) const
{
    auto known = objectStreamSizes.find(streamNumber);
    return known == objectStreamSizes.end() ||
           (known->second != SIZE_MAX && !objectStreamDecodingSpent());
}

bool XrefTable::holdObjectStreamData(size_t bytes)
{
    const size_t bound = ObjectStreamBytes::heldDataBound(fileLength);
    while (decodedStreams.bytesKept() + objectStreamBytesDecoding + bytes > bound) {
        if (!decodedStreams.dropOldest()) {
            return false;
        }
    }
    objectStreamBytesDecoding += bytes;
    return true;
}

void XrefTable::recordObjectStreamData(int32_t streamNumber, size_t bytes, bool refused)
{
    auto known = objectStreamSizes.find(streamNumber);
    if (known != objectStreamSizes.end()) {
        objectStreamRepeatedBytes += bytes;
        known->second = refused ? SIZE_MAX : bytes;
    } else {
        objectStreamSizes.emplace(streamNumber, refused ? SIZE_MAX : bytes);
    }
}

bool XrefTable::chargeObjectStreamParse(size_t bytes)
{
    if (objectStreamDecodingSpent()) {
        return false;
    }
    objectStreamRepeatedBytes += bytes;
    return true;
}

std::shared_ptr<const ObjectStreamBytes> XrefTable::objectStreamBytes(int32_t streamNumber)
{
    bool decodedNow = false;
    return loadObjectStream(streamNumber, decodedNow);
}

std::shared_ptr<const ObjectStreamBytes> XrefTable::loadObjectStream(int32_t streamNumber,
                                                                     bool& decodedNow)
{
    decodedNow = false;
    std::shared_ptr<const ObjectStreamBytes> kept = decodedStreams.find(streamNumber);
    if (kept) {
        return kept;
    }
    if (contains(streamsBeingBuilt, streamNumber)) {
        return nullptr;
    }
    InProgress building(streamsBeingBuilt, streamNumber);
    // The stream's bytes count as being decoded until the cache keeps them.
    const size_t decodingBefore = objectStreamBytesDecoding;
    std::shared_ptr<const ObjectStreamBytes> decoded;
    try {
        std::shared_ptr<ObjectStreamBytes> made =
            std::make_shared<ObjectStreamBytes>(*this, streamNumber);
        made->decoding = ++objectStreamDecodings;
        decoded = std::move(made);
    } catch (...) {
        objectStreamBytesDecoding = decodingBefore;
        throw;
    }
    objectStreamBytesDecoding = decodingBefore;
    decodedStreams.keep(decoded);
    decodedNow = true;
    return decoded;
}
