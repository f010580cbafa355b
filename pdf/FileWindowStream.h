// FileWindowStream: a buffered window over the input file, from a start
// offset, either exactly a length long or running to the end of the file.
// Every window of one document reads the one InputSource by position, so
// windows may be read in any interleaving. Windows are the only byte sources
// with a place in the file: the parser opens a stream's data as a window of
// the window it reads, and the cross-reference reader seeks in the document's.
#ifndef CORVEX_PDF_FILEWINDOWSTREAM_H
#define CORVEX_PDF_FILEWINDOWSTREAM_H

#include "PdfObject.h"
#include "PdfStream.h"

#include <memory>

class InputSource;

// Where a file window ends. A stream object's data has an exact length, which
// may be 0; the document, a cross-reference section and an object read at
// its offset run to the end of the file.
enum class WindowEnd
{
    Exact,
    EndOfFile,
};

class FileWindowStream : public PdfStream
{
public:
    // source is not owned and must outlive the window; dictionaryObject is
    // copied (Null for windows that belong to no stream object). With
    // WindowEnd::Exact a length of 0 is an empty window; with
    // WindowEnd::EndOfFile the length is not used.
    FileWindowStream(InputSource& source, uint64_t start, uint64_t length,
                     const PdfObject& dictionaryObject, WindowEnd end);
    ~FileWindowStream() override;

    void rewind() override;
    int nextByte() override;
    int peekByte() override;
    PdfDictionary* dictionary() override;
    size_t readBytes(uint8_t* buffer, size_t count) override;

    // Absolute file offset of the next byte.
    uint64_t position() const;
    // origin SEEK_SET: from the start of the file; SEEK_END: from its end;
    // SEEK_CUR: from the next byte. The window's bounds stay as they are.
    void seek(int64_t offset, int origin);
    uint64_t windowStart() const { return start; }
    // Moves the window's start (and reading) by delta bytes: the document
    // window starts at the "%PDF-" marker once it is found.
    void shiftWindow(int64_t delta);
    // The exact length, or 0 for a window that runs to the end of the file.
    uint64_t windowLength() const { return length; }
    // A new window over the same file (count 1, owned by the caller). With
    // WindowEnd::EndOfFile the length is not used.
    FileWindowStream* openWindow(uint64_t start, uint64_t length, const PdfObject& dictionaryObject,
                                 WindowEnd end) const;
    InputSource& source() const { return input; }

private:
    bool refill();
    // Reading goes on from filePosition, with a small first refill.
    void moveTo(uint64_t filePosition);
    // want, cut to what is left of the window from bufferPosition.
    size_t clipToWindow(size_t want) const;
    // Up to want bytes of the file from bufferPosition.
    size_t readAt(uint8_t* into, size_t want);

    PdfObject dictionaryObject;
    InputSource& input;
    uint64_t start;
    uint64_t length; // 0 when the window runs to the end of the file
    bool toEndOfFile;
    uint64_t bufferPosition; // file offset of buffer[0]
    std::unique_ptr<uint8_t[]> buffer;
    size_t bufferCapacity = 0;
    size_t nextChunk; // size of the next refill; grows while a window is read on
    size_t readIndex = 0;
    size_t endIndex = 0;
};

#endif
