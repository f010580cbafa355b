// FileWindowStream: a buffered window over the input file, from a start
// offset, either exactly a length long or running to the end of the file. Every
// window of one document shares the one C stdio file, so every refill seeks
// first: windows may be read in any interleaving.
#ifndef CORVEX_PDF_FILEWINDOWSTREAM_H
#define CORVEX_PDF_FILEWINDOWSTREAM_H

#include "PdfObject.h"
#include "PdfStream.h"

#include <cstdio>
#include <memory>

class FileWindowStream : public PdfStream
{
public:
    // file is not owned; dictionaryObject is copied (Null for windows that
    // belong to no stream object). A length of 0 runs to the end of the file.
    FileWindowStream(FILE* file, uint32_t start, uint32_t length,
                     const PdfObject& dictionaryObject);
    // With WindowEnd::Exact a length of 0 is an empty window; with
    // WindowEnd::EndOfFile the length is not used.
    FileWindowStream(FILE* file, uint32_t start, uint32_t length, const PdfObject& dictionaryObject,
                     WindowEnd end);
    ~FileWindowStream() override;

    void rewind() override;
    int nextByte() override;
    int peekByte() override;
    PdfDictionary* dictionary() override;
    uint32_t position() override;
    void seek(int32_t offset, int origin) override;
    uint32_t windowStart() override;
    void shiftWindow(int32_t delta) override;
    uint32_t windowLength() override;
    PdfStream* openWindow(uint32_t start, uint32_t length, const PdfObject& dictionaryObject,
                          WindowEnd end) override;
    size_t readBytes(uint8_t* buffer, size_t count) override;

private:
    bool refill();
    // want, cut to what is left of the window from bufferPosition.
    size_t clipToWindow(size_t want) const;
    // Up to want bytes of the file from bufferPosition; every read seeks first.
    size_t readAt(uint8_t* into, size_t want);

    PdfObject dictionaryObject;
    FILE* file;
    uint32_t start;
    uint32_t length; // 0 when the window runs to the end of the file
    bool toEndOfFile;
    uint32_t bufferPosition; // file offset of buffer[0]
    std::unique_ptr<uint8_t[]> buffer;
    size_t bufferCapacity = 0;
    size_t nextChunk; // size of the next refill; grows while a window is read on
    size_t readIndex = 0;
    size_t endIndex = 0;
};

#endif
