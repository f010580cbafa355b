#include "StreamFilters.h"

#include "CPdfException.h"
#include "InflateStream.h"
#include "PdfMessages.h"
#include "PdfObject.h"

namespace {
// Decoding parameters that have no entry (or a non-integer one) keep these.
constexpr int32_t kDefaultPredictor = 1;
constexpr int32_t kDefaultColumns = 1;
constexpr int32_t kDefaultColors = 1;
constexpr int32_t kDefaultBitsPerComponent = 8;

void lookupWithFallback(const PdfDictionary& dictionary, const char* key, const char* shortKey,
                        PdfObject& out)
{
    dictionary.lookup(key, out);
    if (out.kind == PdfObjectKind::Null) {
        out.clear();
        dictionary.lookup(shortKey, out);
    }
}

void takeInteger(const PdfDictionary& parms, const char* key, int32_t& value)
{
    PdfObject entry;
    parms.lookup(key, entry);
    if (entry.kind == PdfObjectKind::Integer) {
        value = entry.value.integer;
    }
}
} // namespace

PdfStream* applyFilters(PdfStream* raw, const PdfObject& streamDictionaryObject)
{
    if (streamDictionaryObject.kind != PdfObjectKind::Dictionary) {
        return raw;
    }
    const PdfDictionary& dictionary = *streamDictionaryObject.value.dictionary;
    PdfObject filter;
    lookupWithFallback(dictionary, "Filter", "F", filter);
    PdfObject parms;
    lookupWithFallback(dictionary, "DecodeParms", "DP", parms);

    switch (filter.kind) {
    case PdfObjectKind::Name:
        return makeDecoder(filter.text(), raw, parms);
    case PdfObjectKind::Array: {
        // Chains of several filters are not built.
        if (filter.value.array->size() != 1) {
            return nullptr;
        }
        PdfObject element;
        filter.value.array->get(0, element);
        if (element.kind != PdfObjectKind::Name) {
            return nullptr;
        }
        return makeDecoder(element.text(), raw, parms);
    }
    case PdfObjectKind::Null:
        return raw;
    default:
        return nullptr;
    }
}

PdfStream* makeDecoder(const std::string& filterName, PdfStream* input,
                       const PdfObject& decodeParms)
{
    if (filterName != "FlateDecode" && filterName != "Fl") {
        throw CPdfException(PdfMessages::FilterNotSupported);
    }
    int32_t predictor = kDefaultPredictor;
    int32_t columns = kDefaultColumns;
    int32_t colors = kDefaultColors;
    int32_t bitsPerComponent = kDefaultBitsPerComponent;
    if (decodeParms.kind == PdfObjectKind::Dictionary) {
        const PdfDictionary& parms = *decodeParms.value.dictionary;
        takeInteger(parms, "Predictor", predictor);
        takeInteger(parms, "Columns", columns);
        takeInteger(parms, "Colors", colors);
        takeInteger(parms, "BitsPerComponent", bitsPerComponent);
    }
    return new InflateStream(input, predictor, columns, colors, bitsPerComponent);
}
