// PdfStream: the reference-counted byte source that every layer of the reader
// reads from. Byte reads return 0..255, or -1 at the end of the data; the end
// is sticky. Concrete sources: FileWindowStream (a window over the input
// file, the only source with a place in the file), InflateStream (FlateDecode),
// RowPredictor (the predictor stage after it), ByteSliceStream (bytes in
// memory) and BoundedStream (a view of part of another stream).
#ifndef CORVEX_PDF_PDFSTREAM_H
#define CORVEX_PDF_PDFSTREAM_H

#include <cstddef>
#include <cstdint>

class PdfDictionary;

class PdfStream
{
public:
    PdfStream();
    virtual ~PdfStream();
    PdfStream(const PdfStream&) = delete;
    PdfStream& operator=(const PdfStream&) = delete;

    void retain();
    void release(); // deletes the stream when the count reaches 0

    // Back to the first byte, where the source can go back (file windows and
    // bytes in memory); decoders, which read their data once, stay where they are.
    virtual void rewind() = 0;
    virtual int nextByte() = 0;
    virtual int peekByte() = 0;
    // The stream object's dictionary, or null when the stream belongs to none.
    virtual PdfDictionary* dictionary() = 0;

    // Up to count bytes into buffer; fewer only at the end of the data. Same
    // bytes as count calls of nextByte, which is what the base does.
    virtual size_t readBytes(uint8_t* buffer, size_t count);

    // Whether reading the rest of the stream touches nothing outside it and
    // holds no more than a small window at a time (an inflater, whose input
    // is held in memory), so that another thread may read it. Reads of the
    // file are the file's thread's.
    virtual bool isSelfContained() const { return false; }

private:
    int32_t refCount = 1;
};

#endif
