// BoundedStream: a view that passes on the bytes of another stream, at most
// a given number of them when limited, else all of them to the input's end.
// It holds no reference to its input: the creator keeps the input alive.
#ifndef CORVEX_PDF_BOUNDEDSTREAM_H
#define CORVEX_PDF_BOUNDEDSTREAM_H

#include "PdfObject.h"
#include "PdfStream.h"

class BoundedStream : public PdfStream
{
public:
    BoundedStream(PdfStream* input, const PdfObject& dictionaryObject, bool limited,
                  uint64_t length);
    ~BoundedStream() override;

    void rewind() override;
    int nextByte() override;
    int peekByte() override;
    PdfDictionary* dictionary() override;
    size_t readBytes(uint8_t* buffer, size_t count) override;

private:
    PdfObject dictionaryObject;
    PdfStream* input;
    bool limited;
    uint64_t remaining;
};

#endif
