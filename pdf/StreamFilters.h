// The decoding chain of a stream object: from the Filter and DecodeParms
// entries of its dictionary to the decoder over its raw data. FlateDecode
// is the only filter; chains of several filters are not built. A Crypt
// filter is no decoder: the data reaches the chain already decrypted.
#ifndef CORVEX_PDF_STREAMFILTERS_H
#define CORVEX_PDF_STREAMFILTERS_H

#include <cstdint>
#include <string>

class PdfObject;
class PdfStream;

// The decoding parameters of FlateDecode; what DecodeParms leaves out (or
// gives as no integer) keeps these values.
struct FlateParameters
{
    static constexpr int32_t kNoPredictor = 1;
    int32_t predictor = kNoPredictor;
    int32_t columns = 1;
    int32_t colors = 1;
    int32_t bitsPerComponent = 8;
};

// raw (rawLength bytes, the stream's Length) itself when there is no filter
// but Crypt, a new decoder that has taken over the caller's reference to raw,
// or null when the Filter entry has a form that cannot be handled (raw then
// stays the caller's). Throws "Stream filter not supported" for a filter
// other than FlateDecode and Crypt.
PdfStream* applyFilters(PdfStream* raw, uint64_t rawLength,
                        const PdfObject& streamDictionaryObject);

// A FlateDecode decoder over raw with the parameters of decodeParms (a
// Dictionary, else the defaults); takes over the caller's reference to raw.
PdfStream* makeDecoder(const std::string& filterName, PdfStream* raw, uint64_t rawLength,
                       const PdfObject& decodeParms);

// The Flate decoder over input (declaredLength bytes of compressed data),
// followed by the row predictor when the parameters name one; takes over the
// caller's reference to input.
PdfStream* makeFlateDecoder(PdfStream* input, uint64_t declaredLength,
                            const FlateParameters& parameters);

#endif
