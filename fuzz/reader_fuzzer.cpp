// Fuzz target of the reader: the input bytes as a PDF file. Opens it, fetches
// every object of its cross-reference, looks up every value of each
// dictionary and array one level down (which follows references), reads every
// stream to its end and takes the text of every object kept in an object
// stream. A file whose cross-reference is damaged is opened as the merge
// opens it, repaired from a scan of the whole file. Refusals (CPdfException)
// are expected; crashes, leaks, hangs and runaway memory are not.
#include "CPdfException.h"
#include "FuzzSupport.h"
#include "PdfObject.h"
#include "PdfReader.h"
#include "PdfStream.h"
#include "XrefTable.h"

#include <cstdint>
#include <vector>

namespace {

void readValues(const PdfObject& object)
{
    if (object.kind == PdfObjectKind::Stream) {
        fuzz::drain(*object.value.stream);
        return;
    }
    if (object.kind == PdfObjectKind::Array) {
        const PdfArray& array = *object.value.array;
        for (int32_t i = 0; i < array.size(); ++i) {
            PdfObject element;
            array.get(i, element);
            if (element.kind == PdfObjectKind::Stream) {
                fuzz::drain(*element.value.stream);
            }
        }
        return;
    }
    if (object.kind == PdfObjectKind::Dictionary) {
        const PdfDictionary& dictionary = *object.value.dictionary;
        for (const auto& item : dictionary.sortedItems()) {
            PdfObject value;
            dictionary.lookup(item.first.c_str(), value);
            if (value.kind == PdfObjectKind::Stream) {
                fuzz::drain(*value.value.stream);
            }
        }
    }
}

void readEverything(XrefTable& xref)
{
    // Reading may throw what parsing throws (a filter that is not supported,
    // a missing "endstream"); one object that cannot be read does not end the walk.
    try {
        readValues(xref.trailer);
    } catch (const CPdfException&) {
    }
    // A copy: the table is fixed after open, but fetches must not be able to
    // invalidate the loop's view of it.
    const std::vector<XrefEntry> entries = xref.entries();
    for (size_t n = 0; n < entries.size(); ++n) {
        const XrefEntry& entry = entries[n];
        int32_t number = static_cast<int32_t>(n);
        int32_t generation = entry.kind == XrefEntryKind::Compressed ? 0 : entry.generation;
        try {
            PdfObject object;
            xref.fetch(number, generation, object);
            readValues(object);
            if (entry.kind == XrefEntryKind::Compressed) {
                int32_t length = 0;
                const uint8_t* text = xref.compressedObjectBytes(number, 0, length);
                if (text != nullptr && length < 0) {
                    __builtin_trap();
                }
            }
        } catch (const CPdfException&) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = fuzz::ScratchFolder::instance().write("input.pdf", data, size);
    PdfReader reader;
    try {
        reader.open(path.c_str());
    } catch (const CPdfException&) {
        return 0;
    }
    readEverything(*reader.xref);
    reader.close();
    return 0;
}
