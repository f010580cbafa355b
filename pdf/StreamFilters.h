// The decoding chain of a stream object: from the Filter and DecodeParms
// entries of its dictionary to the decoder over its raw window. FlateDecode
// is the only filter; chains of several filters are not built.
#ifndef CORVEX_PDF_STREAMFILTERS_H
#define CORVEX_PDF_STREAMFILTERS_H

#include <string>

class PdfObject;
class PdfStream;

// raw itself when there is no filter, a new decoder that has taken over the
// caller's reference to raw, or null when the Filter entry has a form that
// cannot be handled (raw then stays the caller's). Throws "Stream filter not
// supported" for a filter other than FlateDecode.
PdfStream* applyFilters(PdfStream* raw, const PdfObject& streamDictionaryObject);

// A FlateDecode decoder over input with the parameters of decodeParms (a
// Dictionary, else the defaults); takes over the caller's reference to input.
PdfStream* makeDecoder(const std::string& filterName, PdfStream* input,
                       const PdfObject& decodeParms);

#endif
