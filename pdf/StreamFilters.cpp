#include "StreamFilters.h"

#include "CPdfException.h"
#include "InflateStream.h"
#include "PdfMessages.h"
#include "PdfObject.h"
#include "RowPredictor.h"

namespace {
// The filter that stands for decryption: the data reaches the decoders
// decrypted (see DocumentDecryption), so it decodes nothing.
constexpr char kCryptFilter[] = "Crypt";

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

PdfStream* applyFilters(PdfStream* raw, uint64_t rawLength, const PdfObject& streamDictionaryObject)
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
        if (filter.text() == kCryptFilter) {
            return raw;
        }
        return makeDecoder(filter.text(), raw, rawLength, parms);
    case PdfObjectKind::Array: {
        // Chains of several decoders are not built, nor an empty one; a
        // Crypt entry is no decoder.
        const PdfArray& filters = *filter.value.array;
        if (filters.size() == 0) {
            return nullptr;
        }
        int32_t decoderIndex = -1;
        PdfObject decoderName;
        for (int32_t i = 0; i < filters.size(); ++i) {
            PdfObject element;
            filters.get(i, element);
            if (element.kind != PdfObjectKind::Name) {
                return nullptr;
            }
            if (element.text() == kCryptFilter) {
                continue;
            }
            if (decoderIndex >= 0) {
                return nullptr;
            }
            decoderIndex = i;
            decoderName = std::move(element);
        }
        if (decoderIndex < 0) {
            return raw;
        }
        // Parameters in an array stand at the index of their filter.
        PdfObject decoderParms;
        if (parms.kind == PdfObjectKind::Array) {
            parms.value.array->get(decoderIndex, decoderParms);
        } else {
            decoderParms = parms;
        }
        return makeDecoder(decoderName.text(), raw, rawLength, decoderParms);
    }
    case PdfObjectKind::Null:
        return raw;
    default:
        return nullptr;
    }
}

PdfStream* makeDecoder(const std::string& filterName, PdfStream* raw, uint64_t rawLength,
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
    return makeFlateDecoder(raw, rawLength, parameters);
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
