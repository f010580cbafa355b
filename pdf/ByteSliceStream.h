// ByteSliceStream: a byte source over part of a buffer that someone else
// keeps alive (decoded object-stream data, a block read ahead from a file).
// It has no place in the file, so a parser over it builds no stream objects.
#ifndef CORVEX_PDF_BYTESLICESTREAM_H
#define CORVEX_PDF_BYTESLICESTREAM_H

#include "PdfStream.h"

#include <cstdint>

class ByteSliceStream : public PdfStream
{
public:
    ByteSliceStream(const uint8_t* begin, const uint8_t* end);
    ~ByteSliceStream() override;

    void rewind() override;
    int nextByte() override { return next < end ? *next++ : -1; }
    int peekByte() override { return next < end ? *next : -1; }
    PdfDictionary* dictionary() override;
    size_t readBytes(uint8_t* buffer, size_t count) override;

private:
    const uint8_t* begin;
    const uint8_t* next;
    const uint8_t* end;
};

#endif
