// ByteSliceStream: a byte source over part of a buffer that someone else
// keeps alive (decoded object-stream data, a block read ahead from a file).
// Like every view of bytes in memory it cannot open file windows.
#ifndef CORVEX_PDF_BYTESLICESTREAM_H
#define CORVEX_PDF_BYTESLICESTREAM_H

#include "PdfStream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

class ByteSliceStream : public PdfStream
{
public:
    ByteSliceStream(const uint8_t* begin, const uint8_t* end) : begin(begin), next(begin), end(end)
    {
    }

    void rewind() override { next = begin; }
    int nextByte() override { return next < end ? *next++ : -1; }
    int peekByte() override { return next < end ? *next : -1; }
    PdfDictionary* dictionary() override { return nullptr; }
    uint32_t position() override { return static_cast<uint32_t>(next - begin); }
    void seek(int32_t, int) override {}
    uint32_t windowStart() override { return 0; }
    void shiftWindow(int32_t) override {}
    uint32_t windowLength() override { return 0; }
    PdfStream* openWindow(uint32_t, uint32_t, const PdfObject&, WindowEnd) override
    {
        return nullptr;
    }
    size_t readBytes(uint8_t* buffer, size_t count) override
    {
        size_t n = std::min(count, static_cast<size_t>(end - next));
        if (n > 0) {
            std::memcpy(buffer, next, n);
            next += n;
        }
        return n;
    }

private:
    const uint8_t* begin;
    const uint8_t* next;
    const uint8_t* end;
};

#endif
