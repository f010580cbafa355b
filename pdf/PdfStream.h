// PdfStream: the reference-counted byte source that every layer of the reader
// reads from. Byte reads return 0..255, or -1 at the end of the data; the end
// is sticky. Concrete sources: FileWindowStream (a window over the input
// file), InflateStream (FlateDecode, with a RowPredictor) and BoundedStream (a
// view of part of another stream).
#ifndef CORVEX_PDF_PDFSTREAM_H
#define CORVEX_PDF_PDFSTREAM_H

#include <cstddef>
#include <cstdint>

class PdfDictionary;
class PdfObject;

// Where a file window ends. A stream object's data has an exact length, which
// may be 0; the document, a cross-reference section and an object read at
// its offset run to the end of the file.
enum class WindowEnd
{
    Exact,
    EndOfFile,
};

class PdfStream
{
public:
    PdfStream();
    virtual ~PdfStream();
    PdfStream(const PdfStream&) = delete;
    PdfStream& operator=(const PdfStream&) = delete;

    void retain();
    void release(); // deletes the stream when the count reaches 0

    virtual void rewind() = 0;
    virtual int nextByte() = 0;
    // Only decoders with a predictor have raw bytes; the base throws
    // "Internal: called getRawChar() on non-predictor stream".
    virtual int getRawChar();
    virtual int peekByte() = 0;
    // The stream object's dictionary, or null when the stream belongs to none.
    virtual PdfDictionary* dictionary() = 0;
    // Absolute file offset of the next byte (decoders: their input's).
    virtual uint32_t position() = 0;
    // origin 0: from the start of the file, 2: from its end. No effect on decoders.
    virtual void seek(int32_t offset, int origin) = 0;
    virtual uint32_t windowStart() = 0;
    virtual void shiftWindow(int32_t delta) = 0;
    virtual uint32_t windowLength() = 0;
    // A new window over the same file (count 1, owned by the caller), or null
    // for sources that are not file windows. With WindowEnd::EndOfFile the
    // length is not used.
    virtual PdfStream* openWindow(uint32_t start, uint32_t length,
                                  const PdfObject& dictionaryObject, WindowEnd end) = 0;

    // Up to count bytes into buffer; fewer only at the end of the data. Same
    // bytes as count calls of nextByte, which is what the base does.
    virtual size_t readBytes(uint8_t* buffer, size_t count);

private:
    int32_t refCount = 1;
};

#endif
