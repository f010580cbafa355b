// XrefTable: the members of object streams, each stream decoded and parsed
// once into its members' bytes (kept in the table's ObjectStreamCache), and
// the bounds on the work and memory that object streams may cost.
#include "XrefTable.h"

#include "CPdfException.h"
#include "NumbersInProgress.h"
#include "ObjectStreamBytes.h"
#include "ObjectStreamPrefetch.h"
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
    std::shared_ptr<const ObjectStreamBytes> decoded = decodeObjectStream(streamNumber);
    decodedNow = true;
    // The next streams are fetched for their decoding ahead as their own
    // use would fetch them: at the top level.
    if (prefetch && atTopLevel()) {
        prefetch->fill();
    }
    return decoded;
}

std::shared_ptr<const ObjectStreamBytes> XrefTable::decodeObjectStream(int32_t streamNumber)
{
    // A stream is taken ahead only with a Length of its own, so its fetch
    // reads no other object: it fetches alike wherever no fetch of the
    // stream itself is under way and the depth allows one more.
    std::unique_ptr<ObjectStreamPrefetch::Decoding> ahead;
    if (prefetch && fetchesInProgress.size() < kMaxFetchDepth &&
        !contains(fetchesInProgress, streamNumber)) {
        ahead = prefetch->take(streamNumber);
    }
    InProgress building(streamsBeingBuilt, streamNumber);
    // The stream's bytes count as being decoded until the cache keeps them.
    const size_t decodingBefore = objectStreamBytesDecoding;
    std::shared_ptr<const ObjectStreamBytes> decoded;
    try {
        std::shared_ptr<ObjectStreamBytes> made =
            std::make_shared<ObjectStreamBytes>(*this, streamNumber, ahead.get());
        made->decoding = ++objectStreamDecodings;
        // The work is made only on a header read there; none is kept for a
        // stream the table refused.
        if (ahead && ahead->work && made->count > 0) {
            aheadWork[streamNumber] = std::move(ahead->work);
        }
        decoded = std::move(made);
    } catch (...) {
        objectStreamBytesDecoding = decodingBefore;
        throw;
    }
    objectStreamBytesDecoding = decodingBefore;
    decodedStreams.keep(decoded);
    return decoded;
}

bool XrefTable::atTopLevel() const
{
    return fetchesInProgress.empty() && streamsBeingBuilt.empty() && lengthFetchDepth == 0;
}

void XrefTable::decodeAhead(std::vector<int32_t> streamNumbers, size_t threads,
                            ObjectStreamPrefetch::Visit visit)
{
    stopDecodingAhead();
    if (threads == 0 || streamNumbers.empty()) {
        return;
    }
    prefetch = std::make_unique<ObjectStreamPrefetch>(
        std::move(streamNumbers), threads,
        [this](int32_t streamNumber, PdfObject& out) { return fetchAhead(streamNumber, out); },
        std::move(visit));
    if (atTopLevel()) {
        prefetch->fill();
    }
}

void XrefTable::stopDecodingAhead()
{
    prefetch.reset();
    aheadWork.clear();
}

std::unique_ptr<ObjectStreamPrefetch::Work> XrefTable::takeAheadWork(int32_t streamNumber)
{
    auto found = aheadWork.find(streamNumber);
    if (found == aheadWork.end()) {
        return nullptr;
    }
    std::unique_ptr<ObjectStreamPrefetch::Work> work = std::move(found->second);
    aheadWork.erase(found);
    return work;
}

bool XrefTable::fetchAhead(int32_t streamNumber, PdfObject& out)
{
    if (streamNumber < 0 || size_t(streamNumber) >= entryTable.size() ||
        entryTable[size_t(streamNumber)].kind != XrefEntryKind::InUse ||
        !mayDecodeObjectStream(streamNumber) || decodedStreams.holds(streamNumber)) {
        return false;
    }
    fetchingAhead = true;
    aheadMetMember = false;
    try {
        fetch(streamNumber, 0, out);
    } catch (...) {
        out.clear();
    }
    fetchingAhead = false;
    if (aheadMetMember || out.kind != PdfObjectKind::Stream ||
        !out.value.stream->isSelfContained()) {
        return false;
    }
    // The decoder holds its input: a few of those at once are no more than
    // a few small streams.
    PdfObject length;
    PdfDictionary* dictionary = out.value.stream->dictionary();
    if (dictionary != nullptr) {
        dictionary->lookupRaw("Length", length);
    }
    return length.kind == PdfObjectKind::Integer && length.value.integer >= 0 &&
           static_cast<uint64_t>(length.value.integer) <= ObjectStreamPrefetch::PrefetchedBytes;
}
