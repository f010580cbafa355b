#include "ObjectText.h"

#include <algorithm>

using namespace ObjectTextScanner;

// A buffer that grew beyond this for one object is given back afterwards.
static constexpr size_t KeptCapacity = 1024 * 1024;

size_t ObjectText::bodyStart() const
{
    return std::min(header.objEnd + 1, bytes.size());
}

bool ObjectText::isObjectStream() const
{
    if (head.streamBegin == NotFound || head.firstDictOpen == NotFound) {
        return false;
    }
    DictionaryEntry type;
    if (!findEntry(data(), head.streamBegin, head.firstDictOpen, "/Type", type)) {
        return false;
    }
    return type.valueKind == TokenKind::Name &&
           bytes.compare(type.valueBegin, type.valueEnd - type.valueBegin, "/ObjStm") == 0;
}

void ObjectText::clear()
{
    if (bytes.capacity() > KeptCapacity) {
        std::string().swap(bytes);
    }
    bytes.clear();
    header = Header();
    head.clear();
    bodySkipped = false;
}
