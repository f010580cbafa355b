// ObjectStreamCache: parses every member of one object stream at once.
#include "ObjectStreamCache.h"

#include "ObjectStreamBytes.h"
#include "PdfParser.h"
#include "PdfStream.h"
#include "XrefTable.h"

#include <memory>

ObjectStreamCache::ObjectStreamCache(XrefTable& xref, int32_t streamNumber,
                                     const ObjectStreamBytes* decoded)
    : streamNumber(streamNumber)
{
    if (decoded != nullptr && decoded->streamNumber == streamNumber) {
        if (xref.chargeObjectStreamParse(decoded->data.size())) {
            parseMembers(xref, *decoded);
        }
        return;
    }
    ObjectStreamBytes ownDecoding(xref, streamNumber);
    parseMembers(xref, ownDecoding);
}

ObjectStreamCache::~ObjectStreamCache() = default;

void ObjectStreamCache::parseMembers(XrefTable& xref, const ObjectStreamBytes& decoded)
{
    if (decoded.count <= 0) {
        return;
    }
    const std::vector<int32_t>& offsets = decoded.offsets;
    int64_t dataLength = decoded.dataLength();

    // Reading stands at First after the header, then skips to member 0.
    int64_t position = decoded.headerEnd();
    if (offsets[0] > 0) {
        position = std::min(position + offsets[0], dataLength);
    }

    std::vector<PdfObject> members(size_t(decoded.count));
    for (int32_t i = 0; i < decoded.count; ++i) {
        // The last member, and any member whose length comes out negative
        // because the offsets do not ascend, runs to the end of the data.
        int64_t end = dataLength;
        if (i < decoded.count - 1) {
            int64_t length = int64_t(offsets[size_t(i) + 1]) - offsets[size_t(i)];
            if (length >= 0) {
                end = std::min(position + length, dataLength);
            }
        }
        PdfParser parser(&xref, decoded.openSlice(position, end));
        parser.getObject(members[size_t(i)]);
        position = end;
    }
    objects.swap(members);
    objectNumbers = decoded.objectNumbers;
    count = decoded.count;
}

void ObjectStreamCache::objectAt(int32_t index, int32_t num, PdfObject& out) const
{
    if (index < 0 || index >= count || objectNumbers[size_t(index)] != num) {
        out.setNull();
        return;
    }
    out.copyFrom(objects[size_t(index)]);
}
