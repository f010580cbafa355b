// XrefTable: the cross-reference of one opened input. It maps object numbers
// to places in the file (or in object streams), keeps the newest trailer and
// its Root and Info references, and hands out objects by number (fetch).
#ifndef CORVEX_PDF_XREFTABLE_H
#define CORVEX_PDF_XREFTABLE_H

#include "PdfObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class PdfStream;
class ObjectStreamCache;
class ObjectStreamBytes;

enum class XrefEntryKind : int32_t
{
    Free = 0,
    InUse = 1,
    Compressed = 2,
};

// offset: InUse: byte offset of "n g obj" relative to headerOffset;
//         Compressed: number of the object stream; Free: next free number,
//         or -1 while no section has defined the entry.
// generation: InUse/Free: generation; Compressed: index inside the object stream.
struct XrefEntry
{
    int32_t offset = -1;
    int32_t generation = 0;
    XrefEntryKind kind = XrefEntryKind::Free;
};

class XrefTable
{
public:
    XrefTable();
    virtual ~XrefTable();
    XrefTable(const XrefTable&) = delete;
    XrefTable& operator=(const XrefTable&) = delete;

    // Reads every cross-reference section of the Prev chain. Only PdfReader::open calls it.
    void load(PdfStream* source);

    // out (None) becomes the object, or Null when there is no such object.
    void fetch(int32_t num, int32_t gen, PdfObject& out);

    const std::vector<XrefEntry>& entries() const { return entryTable; }

    // The decoded text of an object stored in an object stream, without
    // "obj"/"endobj" around it; null when it cannot be had. The pointer stays
    // valid until an object of another object stream is asked for.
    // Throws "Corrupted PDF file type 2" for a number outside the table.
    const uint8_t* compressedObjectBytes(int32_t num, int32_t gen, int32_t& length);

    int32_t headerOffset = 0;
    int32_t rootNum = 0;
    int32_t rootGen = 0;
    int32_t infoNum = 0;
    int32_t infoGen = 0;
    PdfObject trailer; // the newest section's trailer dictionary

private:
    friend class XrefSectionReader;
    PdfStream* source = nullptr;
    std::vector<XrefEntry> entryTable;
    std::unique_ptr<ObjectStreamCache> objectCache;
    std::unique_ptr<ObjectStreamBytes> bytesCache;
};

#endif
