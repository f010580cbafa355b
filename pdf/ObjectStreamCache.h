// ObjectStreamCache: every member of one object stream, parsed at once when
// the first of them is fetched. Each member is parsed from its own slice of
// the decoded data, so the parser's look-ahead never reaches the next member.
#ifndef CORVEX_PDF_OBJECTSTREAMCACHE_H
#define CORVEX_PDF_OBJECTSTREAMCACHE_H

#include "PdfObject.h"

#include <cstdint>
#include <vector>

class ObjectStreamBytes;
class XrefTable;

class ObjectStreamCache
{
public:
    // Builds the cache of stream streamNumber; decoded, when it holds that
    // stream already, saves decoding it again. An unreadable stream gives an
    // empty cache (count 0). Decoding and parse errors pass through.
    ObjectStreamCache(XrefTable& xref, int32_t streamNumber, const ObjectStreamBytes* decoded);
    ~ObjectStreamCache();
    ObjectStreamCache(const ObjectStreamCache&) = delete;
    ObjectStreamCache& operator=(const ObjectStreamCache&) = delete;

    // out (None) becomes a copy of member index when its recorded number is
    // num, else Null.
    void objectAt(int32_t index, int32_t num, PdfObject& out) const;

    int32_t streamNumber;
    int32_t count = 0;
    std::vector<PdfObject> objects;
    std::vector<int32_t> objectNumbers;

private:
    void parseMembers(XrefTable& xref, const ObjectStreamBytes& decoded);
};

#endif
