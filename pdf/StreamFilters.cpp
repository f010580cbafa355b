#include "StreamFilters.h"

#include "CPdfException.h"
#include "FileWindowStream.h"
#include "InflateStream.h"
#include "PdfMessages.h"
#include "PdfObject.h"
#include "RowPredictor.h"

namespace {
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
        value = saturatedInt32(entry.value.integer);
    }
}
} // namespace

PdfStream* applyFilters(FileWindowStream* raw, const PdfObject& streamDictionaryObject)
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

PdfStream* makeDecoder(const std::string& filterName, FileWindowStream* raw,
                       const PdfObject& decodeParms)
{
    if (filterName != "FlateDecode" && filterName != "Fl") {
        throw CPdfException(PdfMessages::FilterNotSupported);
    }
    FlateParameters parameters;
    if (decodeParms.kind == PdfObjectKind::Dictionary) {
        const PdfDictionary& parms = *decodeParms.value.dictionary;
        takeInteger(parms, "Predictor", parameters.predictor);
        takeInteger(parms, "Columns", parameters.columns);
        takeInteger(parms, "Colors", parameters.colors);
        takeInteger(parms, "BitsPerComponent", parameters.bitsPerComponent);
    }
    return makeFlateDecoder(raw, raw->windowLength(), parameters);
}

PdfStream* makeFlateDecoder(PdfStream* input, uint64_t declaredLength,
                            const FlateParameters& parameters)
{
    PdfStream* inflated = new InflateStream(input, declaredLength);
    if (parameters.predictor == FlateParameters::kNoPredictor) {
        return inflated;
    }
    try {
        return new RowPredictor(inflated, parameters.predictor, parameters.columns,
                                parameters.colors, parameters.bitsPerComponent);
    } catch (...) {
        // A throw leaves the caller its reference to input, as when the
        // inflater itself cannot be built.
        input->retain();
        inflated->release();
        throw;
    }
}
